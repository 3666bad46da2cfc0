"""Coupled channels for hifus-web: the input of hifus-cc as TOML or JSON, the
work it may ask for, and the answer with the program's CSV, its TOML and the
equivalent Python call.

The input is checked by hifus.cc itself (its CcInputError names the key as the
TOML spells it); this module adds only what a server needs on top: a cap on the
body, on the energies, the channels and the radial grid, so that one request
cannot hold a core for minutes.
"""

import json
import math
import re
import tomllib

import hifus

BODY_LIMIT = 64 * 1024
MAX_ENERGIES = 200
MAX_CHANNELS = 32
MAX_R_MAX = 500.0          # fm
MAX_GRID_POINTS = 20000    # r_max / dr
MAX_J_MAX = 1000
# Energies computed (with those of D at E +- d_step) x channels^3 x grid
# points: the cost of the coupled equations. 35-55 ns per unit on one core of
# the development machine (6 to 16 channels), so at most about 10 s.
MAX_WORK = 2e8

TABLES = ("potential", "projectile", "target", "energies", "numerics", "output")

# hifus-cc's defaults of the numerics the caps look at (the solver's own).
_DEFAULTS = hifus._cc.defaults
DEFAULT_R_MAX, DEFAULT_DR, DEFAULT_J_MAX, DEFAULT_D_STEP = (_DEFAULTS[k] for k in ("r_max", "dr", "j_max", "d_step"))

FIELDS = (
    ("E", "MeV", "centre-of-mass energy"),
    ("sigma_fus", "mb", "fusion cross section with the couplings"),
    ("sigma_bare", "mb", "fusion cross section of the bare potential alone (no coupling)"),
    ("mean_l", "hbar", "mean angular momentum of the coupled fusion"),
    ("D_fus", "mb/MeV", "barrier distribution d²(Eσ)/dE² of sigma_fus, three-point difference; "
                        "null where E − d_step ≤ 0"),
    ("D_bare", "mb/MeV", "barrier distribution d²(Eσ)/dE² of sigma_bare; null where E − d_step ≤ 0"),
)


class CcRequestError(Exception):
    def __init__(self, status, message):
        super().__init__(message)
        self.status = status
        self.message = message


def parse(body, content_type):
    """The tables of a request body: TOML (application/toml, text/plain) or
    JSON (application/json)."""
    kind = (content_type or "").split(";")[0].strip().lower()
    try:
        text = body.decode("utf-8")
    except UnicodeDecodeError:
        raise CcRequestError(400, "the coupled-channels input is not UTF-8 text") from None
    if kind == "application/json":
        try:
            tables = json.loads(text)
        except ValueError as error:
            raise CcRequestError(400, f"the JSON input: {error}") from None
        except RecursionError:
            raise CcRequestError(400, "the JSON input is nested too deeply") from None
    elif kind in ("application/toml", "text/plain", "text/x-toml"):
        try:
            tables = tomllib.loads(text)
        except tomllib.TOMLDecodeError as error:
            raise CcRequestError(400, f"the TOML input: {error}") from None
        except RecursionError:
            raise CcRequestError(400, "the TOML input is nested too deeply") from None
    else:
        raise CcRequestError(415, "send the coupled-channels input as application/toml (hifus-cc's file) "
                                  "or application/json (the same tables)")
    if not isinstance(tables, dict):
        raise CcRequestError(400, "the coupled-channels input is a table of tables (reaction, energies, ...)")
    return tables


def normalise(tables):
    """The tables as hifus-cc reads them: unknown names refused, absent (null)
    tables dropped, a bare list of energies made the table's `list`."""
    for name in tables:
        if name != "reaction" and name not in TABLES:
            raise CcRequestError(400, f"{str(name)[:40]}: unknown key (the input has reaction, "
                                      f"{', '.join(TABLES)})")
    if not isinstance(tables.get("reaction"), str) or not tables["reaction"].strip():
        raise CcRequestError(400, 'reaction: missing; e.g. reaction = "16O + 154Sm" (projectile first)')
    out = {"reaction": tables["reaction"]}
    for name in TABLES:
        value = tables.get(name)
        if value is None:
            continue
        if name == "energies" and isinstance(value, list):
            value = {"list": value}
        if not isinstance(value, dict):
            raise CcRequestError(400, f"{name}: must be a table")
        out[name] = value
    if "energies" not in out:
        raise CcRequestError(400, "energies: missing; give min, max, step or list (MeV)")
    output = out.get("output", {})
    for key, value in output.items():
        if key not in ("sigma_j", "barrier_distribution"):
            raise CcRequestError(400, f"output.{str(key)[:40]}: unknown key")
        if not isinstance(value, bool):
            raise CcRequestError(400, f"output.{key}: must be true or false")
    return out


def _number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool) and math.isfinite(value)


def energy_values(energies):
    """The energies the table asks for; None when hifus.cc will refuse it anyway."""
    if isinstance(energies.get("list"), list):
        return energies["list"]
    low, high, step = energies.get("min"), energies.get("max"), energies.get("step")
    if _number(low) and _number(high) and _number(step) and step > 0 and high >= low:
        count = int(hifus.energy_grid_size(low, high, step))
        return hifus.energy_grid(low, high, step) if count <= MAX_ENERGIES else [low] * count
    return None


def computed_count(energies, values, d_step):
    """How many energies are computed: those asked for and, for D, E +- d_step
    where E - d_step > 0. Laboratory energies become c.m. ones only in the
    calculation: counted as three each."""
    if energies.get("lab") not in (None, False) or not _number(d_step) or not all(_number(e) for e in values):
        return 3 * len(values)
    wanted = set()
    for e in values:
        wanted.add(round(e, 9))
        if e - d_step > 0:
            wanted.update((round(e - d_step, 9), round(e + d_step, 9)))
    return len(wanted)


def states(nucleus):
    """Channels of one nucleus: 1 inert, `levels` of a band, the phonon states
    of one or two vibrations (all combinations with `mutual`)."""
    if not isinstance(nucleus, dict):
        return 1
    rotation = nucleus.get("rotation")
    if isinstance(rotation, dict):
        levels = rotation.get("levels")
        return levels if isinstance(levels, int) and not isinstance(levels, bool) and levels > 0 else 1
    modes = nucleus.get("vibration")
    if isinstance(modes, dict):
        modes = [modes]
    if not isinstance(modes, list):
        return 1
    phonons = []
    for mode in modes:
        n = mode.get("phonons", 1) if isinstance(mode, dict) else 1
        phonons.append(n if isinstance(n, int) and not isinstance(n, bool) and n > 0 else 1)
    if nucleus.get("mutual") is True:
        return math.prod(n + 1 for n in phonons)
    return 1 + sum(phonons)


def check_work(tables, limit=MAX_WORK, advice="or run hifus-cc on your machine"):
    """Refuses what would hold a core too long; the caps are in docs/web.md."""
    values = energy_values(tables["energies"])
    count = None if values is None else len(values)
    if count is not None and count > MAX_ENERGIES:
        raise CcRequestError(400, f"energies: {count} energies asked for; this server computes at most "
                                  f"{MAX_ENERGIES} per request")
    channels = states(tables.get("projectile")) * states(tables.get("target"))
    if channels > MAX_CHANNELS:
        raise CcRequestError(400, f"{channels} channels asked for (the product of the states of projectile and "
                                  f"target); this server couples at most {MAX_CHANNELS}")
    numerics = tables.get("numerics", {})
    r_max = numerics.get("r_max", DEFAULT_R_MAX)
    dr = numerics.get("dr", DEFAULT_DR)
    j_max = numerics.get("j_max", DEFAULT_J_MAX)
    if _number(r_max) and r_max > MAX_R_MAX:
        raise CcRequestError(400, f"numerics.r_max = {r_max} fm; this server integrates to at most {MAX_R_MAX:g} fm")
    points = r_max / dr if _number(r_max) and _number(dr) and dr > 0 and r_max > 0 else None
    if points is not None and points > MAX_GRID_POINTS:
        raise CcRequestError(400, f"numerics: r_max / dr = {points:.0f} grid points; this server takes at most "
                                  f"{MAX_GRID_POINTS} (e.g. dr = {r_max / MAX_GRID_POINTS:.3g} fm or more)")
    if _number(j_max) and j_max > MAX_J_MAX:
        raise CcRequestError(400, f"numerics.j_max = {j_max}; this server sums at most {MAX_J_MAX} partial waves")
    if count is not None and points is not None:
        if tables.get("output", {}).get("barrier_distribution", True):
            computed = computed_count(tables["energies"], values, numerics.get("d_step", DEFAULT_D_STEP))
        else:
            computed = len(values)
        work = computed * channels ** 3 * points
        if work > limit:
            raise CcRequestError(400, f"the calculation is too large for this server: energies computed "
                                      f"(with those of D) x channels³ x r_max/dr = {computed} x {channels}³ x "
                                      f"{points:.0f} = {work:.3g}, at most {limit:.3g}; use fewer energies, "
                                      f"levels or phonons, or a coarser grid, {advice}")


def compute(tables):
    """hifus.cc on the tables, on one thread (the server gives each
    computation one core)."""
    numerics = tables.get("numerics")
    if numerics is not None:
        numerics = dict(numerics, threads=1)
    else:
        numerics = {"threads": 1}
    output = tables.get("output", {})
    return hifus.cc(tables["reaction"], energies=tables["energies"], potential=tables.get("potential"),
                    projectile=tables.get("projectile"), target=tables.get("target"), numerics=numerics,
                    per_j=output.get("sigma_j", False),
                    barrier_distribution=output.get("barrier_distribution", True))


# --- what the answer shows ----------------------------------------------------------------------------------------

def _printed(value):
    return "%.10g" % value if math.isfinite(value) else ""


def csv_text(result, d_step):
    """hifus-cc.csv as the program writes it."""
    lines = ["# E: c.m. energy (MeV); sigma: mb; mean_l: hbar; D = d2(E sigma)/dE2 (mb/MeV), three-point "
             f"difference at step {_printed(d_step)} MeV",
             "E,sigma_fus,sigma_bare,mean_l,D_fus,D_bare"]
    for row in zip(result.E, result.sigma_fus, result.sigma_bare, result.mean_l, result.D_fus, result.D_bare):
        lines.append(",".join(_printed(float(v)) for v in row))
    return "\n".join(lines) + "\n"


def _toml_key(key):
    return key if re.fullmatch(r"[A-Za-z0-9_-]+", key) else json.dumps(key, ensure_ascii=False)


def _toml_value(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        return repr(value) if math.isfinite(value) else ("nan" if math.isnan(value) else
                                                         ("inf" if value > 0 else "-inf"))
    if isinstance(value, str):
        return json.dumps(value, ensure_ascii=False)  # JSON's escapes are TOML's basic-string escapes
    if isinstance(value, list):
        return "[" + ", ".join(_toml_value(v) for v in value) + "]"
    if isinstance(value, dict):
        return "{ " + ", ".join(f"{_toml_key(k)} = {_toml_value(v)}" for k, v in value.items()) + " }"
    raise CcRequestError(400, f"{value!r:.40} has no TOML form")


def toml_text(tables):
    """hifus-cc's input file for the tables."""
    lines = [f"reaction = {_toml_value(tables['reaction'])}"]
    for name in TABLES:
        table = tables.get(name)
        if table is None:
            continue
        lines.append(f"[{name}]")
        arrays = []
        for key, value in table.items():
            if isinstance(value, list) and value and all(isinstance(v, dict) for v in value):
                arrays.append((key, value))
            else:
                lines.append(f"{_toml_key(key)} = {_toml_value(value)}")
        for key, items in arrays:
            for item in items:
                lines.append(f"[[{name}.{_toml_key(key)}]]")
                lines.extend(f"{_toml_key(k)} = {_toml_value(v)}" for k, v in item.items())
    return "\n".join(lines) + "\n"


def python_call(tables):
    arguments = [repr(tables["reaction"])]
    for name in ("energies", "potential", "projectile", "target", "numerics"):
        if name in tables:
            arguments.append(f"{name}={tables[name]!r}")
    if tables.get("output", {}).get("sigma_j"):
        arguments.append("per_j=True")
    if tables.get("output", {}).get("barrier_distribution") is False:
        arguments.append("barrier_distribution=False")
    return "import hifus\nc = hifus.cc(" + (",\n             ".join(arguments)) + ")\n" \
           "c.E, c.sigma_fus, c.sigma_bare, c.mean_l, c.D_fus, c.D_bare"


def _value(v):
    v = float(v)
    return v if math.isfinite(v) else None


def _values(array):
    return [_value(v) for v in array.tolist()]


def answer(tables, result, seconds):
    d_step = tables.get("numerics", {}).get("d_step", DEFAULT_D_STEP)
    V0, R, a = result.potential
    out = {"reaction": tables["reaction"], "input": tables,
           "fields": [{"name": name, "unit": unit, "meaning": meaning} for name, unit, meaning in FIELDS],
           "channels": int(result.channels), "r_abs": _value(result.r_abs),
           "potential": {"V0": _value(V0), "R": _value(R), "a": _value(a), "given": "potential" in tables},
           "csv": csv_text(result, d_step), "toml": toml_text(tables),
           "command": "hifus-cc input.toml   # input.toml: the TOML above",
           "python": python_call(tables), "seconds": seconds}
    for name, _, _ in FIELDS:
        out[name] = _values(getattr(result, name))
    if result.P_J is not None:
        out["P_J"] = [_values(row) for row in result.P_J]
        out["sigma_J"] = [_values(row) for row in result.sigma_J]
    return out
