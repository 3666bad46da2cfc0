"""Fusion excitation functions of 16O + 144Sm and 16O + 154Sm on one log axis,
each with its own gamma and with gamma = 1, as a notebook would draw them.

    PYTHONPATH=build/python /usr/bin/python3 examples/notebook_overlay.py [out.png]
"""

import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import hifus  # noqa: E402

out = sys.argv[1] if len(sys.argv) > 1 else "notebook_overlay.png"
runs = hifus.scan(["16O+144Sm", "16O+154Sm"])

fig, ax = plt.subplots(figsize=(8, 5.5), dpi=120)
for r, colour in zip(runs, ["tab:blue", "tab:red"]):
    name = f"$^{{16}}$O + $^{{{r.A2:.0f}}}$Sm"
    ax.semilogy(r.xsec["E"], r.xsec["sigfus"], color=colour, label=f"{name}, γ = {r.gamma:.2f}")
    ax.semilogy(r.xsec["E"], r.xsec["sigfus_gamma1"], color=colour, linestyle="--", label=f"{name}, γ = 1")
    ax.axvline(r.B0, color=colour, linewidth=0.6, linestyle=":")

ax.set_xlabel("E$_{c.m.}$ (MeV)")
ax.set_ylabel("σ$_{fus}$ (mb)")
ax.set_ylim(1e-3, 3e3)
ax.set_title("Fusion excitation functions; dotted lines: B0")
ax.grid(True, which="both", alpha=0.3)
ax.legend()
fig.tight_layout()
fig.savefig(out)
print(f"wrote {out}")
