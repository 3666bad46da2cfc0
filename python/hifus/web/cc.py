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
from hifus.constants import COUPLED_CHANNELS

from .energies import range_count

BODY_LIMIT = 64 * 1024
MAX_ENERGIES = 200
MAX_CHANNELS = 32
MAX_R_MAX = 500.0          # fm
MAX_GRID_POINTS = 20000    # r_max / dr
MAX_J_MAX = 1000
MAX_ENERGY = 1e5           # MeV: far above any energy the model means anything at
# The work of a request: the sum over the energies computed (with those of D
# at E +- d_step) of the partial waves solved there (an upper estimate, see
# partial_waves), times channels^3 + 40 (a step of the coupled Numerov is
# products of channel matrices; the 40 is the part of a step's cost that does
# not grow with them: 100 ns against 2.5 ns per channel^3), times the grid
# points r_max / dr. Measured at 2.4 to 2.9 ns per unit on one core of the
# development machine, busy (1 to 12 channels), so MAX_WORK is about 10 s
# (docs/web.md).
WORK_PER_STEP_OFFSET = 40
MAX_WORK = 3e9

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


def _refuse_constant(name):
    raise ValueError(f"{name} is not a number JSON allows")


def strict_json(text):
    """json.loads without Python's extensions NaN, Infinity and -Infinity
    (an answer that echoed them would not be JSON); ValueError for those and
    for text nested too deeply to read."""
    try:
        return json.loads(text, parse_constant=_refuse_constant)
    except RecursionError:
        raise ValueError("nested too deeply") from None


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
            tables = strict_json(text)
        except ValueError as error:
            raise CcRequestError(400, f"the JSON input: {error}") from None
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


# An integer beyond this is no count hifus-cc takes and no exact double: JSON
# allows 10^30 written without a point, which no C++ number type holds.
LARGEST_INTEGER = 2 ** 53


def _no_null(value, where):
    """TOML has no null, so neither has the input: a key set to null is
    refused with its name (leave the key out for its default); so are an
    integer too large for any number of hifus-cc and a number that is not
    finite (the answer echoes the input, and JSON has no such numbers)."""
    if isinstance(value, dict):
        for key, item in value.items():
            _no_null(item, f"{where}.{key}" if where else str(key))
    elif isinstance(value, list):
        for index, item in enumerate(value):
            _no_null(item, f"{where}[{index}]")
    elif value is None:
        raise CcRequestError(400, f"{where[:60]}: null is not a value; leave the key out for its default")
    elif isinstance(value, int) and not isinstance(value, bool) and abs(value) > LARGEST_INTEGER:
        raise CcRequestError(400, f"{where[:60]}: {str(value)[:20]}... is too large a number")
    elif isinstance(value, float) and not math.isfinite(value):  # TOML has inf and nan
        raise CcRequestError(400, f"{where[:60]}: {value} is not a finite number")


def normalise(tables):
    """The tables as hifus-cc reads them: unknown names refused, absent (null)
    tables dropped, a bare list of energies made the table's `list`; null
    inside a table refused."""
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
        _no_null(value, name)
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


def energy_count(energies):
    """How many energies the table asks for, counted without building them
    (a range of 10^300 energies is a number here, not a list); None when
    hifus.cc will refuse the table anyway."""
    if isinstance(energies.get("list"), list):
        return len(energies["list"])
    low, high, step = energies.get("min"), energies.get("max"), energies.get("step")
    if _number(low) and _number(high) and _number(step):
        return range_count(float(low), float(high), float(step))
    return None


def energy_values(energies):
    """The energies the table asks for, at most MAX_ENERGIES of them; None when
    hifus.cc will refuse the table anyway or there are more (energy_count says
    how many)."""
    count = energy_count(energies)
    if count is None or count > MAX_ENERGIES:
        return None
    if isinstance(energies.get("list"), list):
        return energies["list"]
    return list(hifus.energy_grid(float(energies["min"]), float(energies["max"]), float(energies["step"])))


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


# The solver's own constants (the coupled-channels set of physics_constants.hpp),
# so that the count follows what hifus.cc solves.
HBARC = COUPLED_CHANNELS["hbar_c"]           # MeV fm
NUCLEON_MASS = COUPLED_CHANNELS["nucleon_mass"]  # MeV
COULOMB = COUPLED_CHANNELS["e2"]             # e^2 in MeV fm
# Above the barrier B_J = V_B + J(J+1) (hbar c)^2 / (2 mu R_B^2) of partial wave J,
# the share (2J+1) P_J falls under 1e-9 of the sum (where hifus.cc stops) once
# B_J is some 3.3 hbar omega above E (P_J ~ exp(-2 pi (B_J - E) / hbar omega),
# hbar omega 3 to 6 MeV): J is counted up to B_J = E + J_MARGIN.
J_MARGIN = 25.0            # MeV
# The radius parameter (fm) of the estimate's barrier, R_B = r0 (A1^1/3 + A2^1/3) + 3 fm: at the small end of
# the bare potentials' (Akyuz-Winther's is 1.18 fm for 16O+144Sm), so that the barrier lies low and far out.
ESTIMATE_R0 = 1.2


def masses_and_charges(reaction):
    """(A1, Z1, A2, Z2) of a hifus-cc reaction ("16O + 154Sm"); None when it
    cannot be read (hifus.cc then says why)."""
    try:
        values = hifus.parse_reaction(str(reaction).replace("+", " "))
    except (ValueError, TypeError):
        return None
    return tuple(float(v) for v in values)


def partial_waves(reaction, energy, j_max, potential=None):
    """How many partial waves hifus.cc solves at c.m. energy `energy` (MeV), an
    upper estimate: J from 0 to where the barrier of partial wave J is J_MARGIN
    above the energy, with a barrier low and far out for any nuclear potential
    (R_B = r0 (A1^1/3 + A2^1/3) + 3 fm with r0 = ESTIMATE_R0 or the potential's
    own when larger, V_B the Coulomb energy there), and never more than j_max + 1."""
    A1, Z1, A2, Z2 = reaction
    r0 = ESTIMATE_R0
    if isinstance(potential, dict) and _number(potential.get("r0")):
        r0 = max(r0, float(potential["r0"]))
    radius = r0 * (A1 ** (1 / 3) + A2 ** (1 / 3)) + 3.0
    barrier = COULOMB * Z1 * Z2 / radius
    mu = A1 * A2 / (A1 + A2) * NUCLEON_MASS
    above = energy - barrier + J_MARGIN
    if not above > 0:
        return 1
    j = math.sqrt(2 * mu * above) * radius / HBARC
    return int(min(j, j_max)) + 1


def check_work(tables, limit=MAX_WORK, advice="or run hifus-cc on your machine"):
    """Refuses what would hold a core too long; the caps are in docs/web.md."""
    count = energy_count(tables["energies"])
    if count is not None and count > MAX_ENERGIES:
        shown = "more than 10^15" if count == math.inf else str(count)
        raise CcRequestError(400, f"energies: {shown} energies asked for; this server computes at most "
                                  f"{MAX_ENERGIES} per request")
    values = energy_values(tables["energies"])
    if values is not None and any(_number(e) and e > MAX_ENERGY for e in values):
        raise CcRequestError(400, f"energies: above {MAX_ENERGY:g} MeV; this server computes below that")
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
    reaction = masses_and_charges(tables.get("reaction"))
    if values is not None and points is not None and reaction is not None and _number(j_max) \
            and all(_number(e) for e in values):
        energies = computed_energies(tables, values, numerics.get("d_step", DEFAULT_D_STEP)) or []
        waves = sum(partial_waves(reaction, e, j_max, tables.get("potential")) for e in energies)
        work = waves * (channels ** 3 + WORK_PER_STEP_OFFSET) * points
        if work > limit:
            raise CcRequestError(400, f"the calculation is too large for this server: partial waves at the "
                                      f"{len(energies)} energies computed (with those of D) x (channels³ + "
                                      f"{WORK_PER_STEP_OFFSET}) x r_max/dr = {waves} x ({channels}³ + "
                                      f"{WORK_PER_STEP_OFFSET}) x {points:.0f} = {work:.3g}, at most {limit:.3g}; "
                                      f"use fewer or lower energies, fewer levels or phonons, a smaller j_max or a "
                                      f"coarser grid, {advice}")


def computed_energies(tables, values, d_step):
    """The c.m. energies hifus.cc solves at: those asked for and, for D, E +-
    d_step where E - d_step > 0. Laboratory energies are converted first by
    hifus.cc's own rule (nuclear masses of the default table, as hifus does);
    None when they cannot be (hifus.cc then says why)."""
    energies = tables["energies"]
    if energies.get("lab") not in (None, False):
        try:
            values = hifus.coupled.describe(tables.get("reaction"), energies={"list": values, "lab": True})["E"]
        except hifus.HifusError:
            return None
    with_d = tables.get("output", {}).get("barrier_distribution", True) and _number(d_step)
    wanted = set()
    for e in values:
        wanted.add(round(e, 9))
        if with_d and e - d_step > 0:
            wanted.update((round(e - d_step, 9), round(e + d_step, 9)))
    return sorted(wanted)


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
    """hifus-cc.csv as the program writes it (its own writer, through hifus.cc)."""
    return result.csv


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
