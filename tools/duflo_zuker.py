"""The Duflo-Zuker mass formula with 10 parameters.

J. Duflo and A. P. Zuker, "Microscopic mass formulas", Phys. Rev. C 52, R23
(1995): a closed formula of N and Z, with a macroscopic part (Coulomb, master
volume and surface terms, isospin, Wigner, pairing) and a microscopic part from
the occupations of harmonic-oscillator shells (spin-orbit, shell closures, and
a choice between a spherical and a deformed configuration). About 0.5-0.8 MeV
rms against measured masses, with shell structure that survives extrapolation
to superheavy nuclei.

binding_energy(N, Z) gives B in MeV (positive when bound); mass_excess(N, Z)
the atomic mass excess. Both need N >= 1 and Z >= 1 and raise OutOfRange
otherwise, or when the result is not a finite number.
"""

import math

# b0 ... b9 in MeV, in the order of the terms c0 ... c9 below.
PARAMETERS = (0.7043, 17.7418, 16.2562, 37.5562, 53.9017, 0.4711, 2.1307, 0.021, 40.5356, 6.0632)

# Mass excesses of 1H and the neutron in the 1995 evaluation, MeV.
HYDROGEN_EXCESS = 7.288969
NEUTRON_EXCESS = 8.071323

# Above Z = 50 the deformed configuration is taken when it binds more.
SPHERICAL_ONLY_UP_TO_Z = 50


class OutOfRange(ValueError):
    """The formula has no value for this nuclide."""


def _degeneracy(i):
    # Odd i: the j = p + 1/2 sub-shell pushed down from oscillator shell
    # (i - 1) / 2 by the spin-orbit force; even i: the rest of that shell.
    return i + 1 if i % 2 == 1 else i * (i - 2) // 4


class _Fluid:
    """Shell quantities of one kind of nucleon (n of them) in one variant.

    u = 0 for the spherical variant, 4 for the deformed one, which moves four
    nucleons of the last sub-shell up into the next.
    """

    def __init__(self, n, u):
        occupation = {}
        cum = 0
        i = 0
        while True:
            i += 1
            cum += _degeneracy(i)
            if cum >= n:
                break
            occupation[i] = _degeneracy(i)
        last = i
        p = (last - 1) // 2
        pm = last // 2
        m = n + _degeneracy(last) - cum
        occupation[last] = m - u
        occupation[last + 1] = u

        if last % 2 == 1:
            v, D = m + p * (p - 1), p * (p + 1) + 2
        else:
            v, D = m - u, (p + 1) * (p + 2) + 2
        q = v * (D - v - u) / D
        self.d3 = q * (2 * v - D)
        self.q = q / math.sqrt(D) if u else q
        self.P = p

        a = [0.0] * (pm + 1)
        b = [0.0] * (pm + 1)
        for i in range(1, last + 2):
            k = (i - 1) // 2
            a[k] += occupation[i] / math.sqrt((k + 1) * (k + 2))
            b[k] += occupation[i] * (0.5 * k if i % 2 == 1 else -1.0)
        master = 0.0
        spin_orbit = 0.0
        for k in range(pm + 1):
            den = ((k + 1) * (k + 2)) ** 1.5
            master += a[k]
            spin_orbit += b[k] * (1 + a[k]) * k * k / den + b[k] * (1 - a[k]) * (4 * k - 5) / den
        self.F = master * master
        self.S = spin_orbit


def _pairing(N, Z, t, A):
    n_odd, z_odd = N % 2 == 1, Z % 2 == 1
    if not n_odd and not z_odd:
        return 2 - t / A
    if n_odd and z_odd:
        return t / A
    # Exactly one odd: the odd nucleon of the scarcer kind gains 1 - t/A.
    if N > Z:
        return 1 - t / A if z_odd else 1.0
    return 1.0 if z_odd else 1 - t / A


def _variant(N, Z, deformed, macro):
    A, t, r, ra, c0 = macro
    u = 4 if deformed else 0
    neutrons, protons = _Fluid(N, u), _Fluid(Z, u)
    c = [0.0] * 10
    c[0] = c0
    master = neutrons.F + protons.F
    c[1] = master + neutrons.S + protons.S
    c[2] = -master / ra
    c[3] = -t * (t + 2) / (r * r)
    c[4] = -c[3] / ra + t * (1 - t) / (A * ra ** 3)
    if deformed:
        c[8] = neutrons.q * protons.q
    else:
        c[5] = neutrons.d3 + protons.d3
        c[6] = -c[5] / ra
        c[7] = neutrons.q * protons.q * 2.0 ** (math.sqrt(neutrons.P) + math.sqrt(protons.P))
    c[9] = _pairing(N, Z, t, A)
    for k in range(1, 10):
        c[k] /= ra
    return sum(ck * bk for ck, bk in zip(c, PARAMETERS))


def binding_energy(N, Z):
    """Binding energy in MeV of the nuclide with N neutrons and Z protons."""
    if N < 1 or Z < 1:
        raise OutOfRange("the formula needs N >= 1 and Z >= 1 (N = %d, Z = %d)" % (N, Z))
    A = N + Z
    t = abs(N - Z)
    r = A ** (1.0 / 3.0)
    rc = r * (1 - t * t / (4.0 * A * A))
    ra = rc * rc / r
    z2 = Z * (Z - 1)
    c0 = (-z2 + 0.76 * z2 ** (2.0 / 3.0)) / rc
    macro = (A, t, r, ra, c0)
    spherical = _variant(N, Z, False, macro)
    deformed = _variant(N, Z, True, macro)
    B = spherical if deformed < spherical or Z <= SPHERICAL_ONLY_UP_TO_Z else deformed
    if not math.isfinite(B):
        raise OutOfRange("the formula gives no finite value for N = %d, Z = %d" % (N, Z))
    return B


def mass_excess(N, Z):
    """Atomic mass excess in MeV from the formula's binding energy."""
    return Z * HYDROGEN_EXCESS + N * NEUTRON_EXCESS - binding_energy(N, Z)
