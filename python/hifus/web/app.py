"""The WSGI application behind hifus-web: one page, its scripts, and a JSON API
over the hifus module.

Nothing a request says is ever used as a path: the page's files are read into
memory when the application is made, mass tables are chosen by name from the
bundled ones, and uploads are read into memory up to a cap.
"""

import collections
import hashlib
import json
import math
import os
import re
import threading
import time
import urllib.parse
from pathlib import Path

import hifus
from hifus import _cc
from hifus import structure as collective
from hifus.workbench import quantities
from hifus.workbench.models import CoupledChannelsModel

from . import cc as cc_web
from . import data
from . import workers as worker_processes
from .energies import energy_list, energy_range

STATIC_DIR = Path(__file__).resolve().parent / "static"
MEASURED_DIR = Path(__file__).resolve().parent / "measured"

# Where Debian's python3-plotly puts plotly.js; HIFUS_PLOTLY_JS names another copy.
PLOTLY_PATHS = ("/usr/share/python3-plotly/plotly.js", "/usr/share/javascript/plotly/plotly.min.js")

DEFAULT_UPLOAD_LIMIT = 1 << 20
MAX_ENERGIES = 5000
CACHED_RUNS = 8
# Longest a coupled-channels calculation or a fit may run before its process
# is killed (--time-limit): the work caps below keep a calculation near 10 s
# and a fit of coupled channels within a minute or two on one core, with
# room for a busy machine.
DEFAULT_TIME_LIMIT = 300.0

# The page loads only its own scripts and style sheets. plotly.js adds an
# empty <style> element and fills it through the CSSOM (the hash is that of
# the empty text), and writes style attributes on its SVG: those, and no
# other inline style, are allowed; no inline script, no eval.
CSP = ("default-src 'none'; script-src 'self'; style-src 'self'; "
       "style-src-elem 'self' 'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='; "
       "style-src-attr 'unsafe-inline'; img-src 'self' data: blob:; "
       "connect-src 'self'; font-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'")

EXAMPLES = ("16O+208Pb", "16O+144Sm", "16O+154Sm", "40Ca+96Zr", "58Ni+58Ni", "12C+12C", "48Ca+238U")

RUN_FILES = ("XSECOUT.DAT", "Deff.DAT", "POTENTIAL.DAT", "hifus-summary.csv")


class StartError(Exception):
    """The server cannot work here (a bundled mass table missing or unreadable):
    the reason, said once at start instead of a 500 on every run."""


class HttpError(Exception):
    def __init__(self, status, message, headers=()):
        super().__init__(message)
        self.status = status
        self.message = message
        self.headers = list(headers)


STATUS_TEXT = {200: "OK", 304: "Not Modified", 400: "Bad Request", 403: "Forbidden", 404: "Not Found", 405: "Method Not Allowed",
               411: "Length Required", 413: "Payload Too Large", 415: "Unsupported Media Type",
               421: "Misdirected Request", 500: "Internal Server Error", 501: "Not Implemented",
               503: "Service Unavailable"}


def check_mass_tables():
    """Every bundled mass table must load: one the install lacks would make
    every run of the page an internal error, so the server says why at start."""
    for name in sorted(hifus.BUNDLED_TABLES):
        try:
            hifus.run(16, 8, 208, 82, masses=name)
        except Exception as error:  # whatever it is, every run would meet it
            raise StartError(f"the mass table {name} cannot be read: {error}") from None


def find_plotly():
    """plotly.js as Debian ships it, or where HIFUS_PLOTLY_JS says; None when absent."""
    for path in (os.environ.get("HIFUS_PLOTLY_JS"),) + PLOTLY_PATHS:
        if path and os.path.isfile(path):
            return path
    return None


def _port_of(text):
    return int(text) if text.isdigit() else None


def _split_host(host):
    """('name', port or None) of a Host header; brackets kept off IPv6 literals."""
    host = host.strip().lower()
    if host.startswith("["):
        end = host.find("]")
        if end < 0:
            return None, None
        name, rest = host[1:end], host[end + 1:]
        if rest and not rest.startswith(":"):
            return None, None
        return name, (_port_of(rest[1:]) if rest else None)
    name, colon, port = host.partition(":")
    return name, (_port_of(port) if colon else None)


class Application:
    """The WSGI callable. `host` and `port` are the bound address: requests must
    name it (or localhost) in their Host header, so that a page of another
    site whose name was pointed at 127.0.0.1 cannot use this server."""

    def __init__(self, host="127.0.0.1", port=8000, workers=None, upload_limit=DEFAULT_UPLOAD_LIMIT,
                 allowed_hosts=(), wait_seconds=1.0, plotly_path=None, measured_dir=MEASURED_DIR,
                 time_limit=DEFAULT_TIME_LIMIT):
        self.port = port
        self.allowed = {"localhost", "127.0.0.1", "::1", host.strip("[]").lower()}
        self.allowed.update(name.lower() for name in allowed_hosts)
        self.upload_limit = upload_limit
        self.wait_seconds = wait_seconds
        self.workers = workers or os.cpu_count() or 1
        # One computation per core: the core's energy loop uses them all already.
        self.slots = threading.BoundedSemaphore(self.workers)
        self.cache = collections.OrderedDict()
        self.cache_lock = threading.Lock()
        self.time_limit = time_limit
        check_mass_tables()
        self.measured = data.load_measured_sets(measured_dir)
        self.collective_states = collective.read_table()
        self.static = {}
        for name, kind in (("index.html", "text/html; charset=utf-8"),
                           ("app.js", "text/javascript; charset=utf-8"),
                           ("style.css", "text/css; charset=utf-8")):
            self.static["/" + name] = _static((STATIC_DIR / name).read_bytes(), kind)
        self.static["/"] = self.static["/index.html"]
        plotly_path = plotly_path or find_plotly()
        self.has_plotly = plotly_path is not None
        if plotly_path:
            self.static["/plotly.js"] = _static(Path(plotly_path).read_bytes(), "text/javascript; charset=utf-8")
        self.routes = {
            "/api/info": ("GET", self.info),
            "/api/run": ("GET", self.run),
            "/api/download": ("GET", self.download),
            "/api/data": ("POST", self.upload),
            "/api/cc": ("POST", self.cc),
            "/api/structure": ("GET", self.structure),
            "/api/fit": ("POST", self.fit),
        }
        self.processes = worker_processes.Workers()

    def close(self):
        """Ends the computations still running."""
        self.processes.close()

    # --- WSGI ------------------------------------------------------------------------------------------------------

    def __call__(self, environ, start_response):
        try:
            self.check_host(environ)
            path = environ.get("PATH_INFO", "/")
            method = environ.get("REQUEST_METHOD", "GET")
            if path in self.routes:
                wanted, handler = self.routes[path]
                if method != wanted and not (wanted == "GET" and method == "HEAD"):
                    raise HttpError(405, f"{path} takes {wanted}", [("Allow", wanted)])
                if method == "POST":
                    self.check_origin(environ)
                status, headers, body = handler(environ)
            elif path in self.static:
                if method not in ("GET", "HEAD"):
                    raise HttpError(405, f"{path} takes GET", [("Allow", "GET, HEAD")])
                body, kind, tag = self.static[path]
                status, headers = 200, [("Content-Type", kind), ("Cache-Control", "no-cache"), ("ETag", tag)]
                if environ.get("HTTP_IF_NONE_MATCH") == tag:
                    status, body = 304, b""  # plotly.js is 8 MB: a reload asks, and keeps its copy
            else:
                raise HttpError(404, f"no such page: {path[:80]}")
        except HttpError as error:
            status, headers = error.status, error.headers
            body = _json_bytes({"error": error.message})
            headers.append(("Content-Type", "application/json"))
        except hifus.HifusError as error:  # the input's fault, said as hifus says it
            status, headers = 400, [("Content-Type", "application/json")]
            body = _json_bytes({"error": str(error)})
        except Exception as error:  # a fault of this server, not of the request: no traceback leaves it
            environ["wsgi.errors"].write(f"hifus-web: {type(error).__name__}: {error}\n")
            status, headers = 500, [("Content-Type", "application/json")]
            body = _json_bytes({"error": "internal error of hifus-web (see the server's log)"})
        if status != 304:
            headers.append(("Content-Length", str(len(body))))
        headers += [("Content-Security-Policy", CSP),
                    ("X-Content-Type-Options", "nosniff"),
                    ("Referrer-Policy", "no-referrer"),
                    ("X-Frame-Options", "DENY")]
        if not any(name == "Cache-Control" for name, _ in headers):
            headers.append(("Cache-Control", "no-store"))
        start_response(f"{status} {STATUS_TEXT.get(status, '')}", headers)
        return [b""] if environ.get("REQUEST_METHOD") == "HEAD" else [body]

    def check_host(self, environ):
        host = environ.get("HTTP_HOST")
        if not host:
            raise HttpError(400, "the request has no Host header")
        name, port = _split_host(host)
        if name not in self.allowed or (port or 80) != self.port:
            raise HttpError(421, f"Host {host[:80]!r} is not this server's address "
                                 f"(localhost:{self.port} or the address it is bound to)")

    def check_origin(self, environ):
        """A form of another site can post here without reading the answer: refuse
        posts whose Origin is not this server."""
        origin = environ.get("HTTP_ORIGIN")
        if origin is None:
            return
        parsed = urllib.parse.urlsplit(origin)
        name, port = _split_host(parsed.netloc)
        if parsed.scheme != "http" or name not in self.allowed or (port or 80) != self.port:
            raise HttpError(403, f"a request from {origin[:80]!r} is not from this page")

    # --- computing ------------------------------------------------------------------------------------------------

    def compute(self, key, work):
        """work() for a run, from the cache of recent runs or in a slot."""
        with self.cache_lock:
            if key in self.cache:
                self.cache.move_to_end(key)
                return self.cache[key]
        value = self.in_slot(work)
        with self.cache_lock:
            self.cache[key] = value
            while len(self.cache) > CACHED_RUNS:
                self.cache.popitem(last=False)
        return value

    def request(self, query):
        """The run a query asks for: reaction (nuclides or four numbers), masses
        (a bundled table's name), gamma (empty: the reference rule)."""
        text = _one(query, "reaction")
        if not text:
            raise HttpError(400, "no reaction: give reaction=16O+208Pb or reaction=16 8 208 82")
        if len(text) > 200:
            raise HttpError(400, "the reaction is longer than 200 characters")
        reaction = hifus.parse_reaction(text)
        masses = _masses(query)
        gamma_text = _one(query, "gamma")
        gamma = None
        if gamma_text:
            gamma = _number(gamma_text, "gamma")
            if not (math.isfinite(gamma) and gamma > 0):
                raise HttpError(400, f"gamma = {gamma_text[:40]} must be a finite positive number")
        return tuple(reaction), masses, gamma

    def result(self, query):
        reaction, masses, gamma = self.request(query)

        def work():
            started = time.perf_counter()
            result = hifus.run(*reaction, masses=masses, gamma=gamma)
            return result, time.perf_counter() - started

        return (reaction, masses, gamma) + self.compute(("run", reaction, masses, gamma), work)

    # --- endpoints ------------------------------------------------------------------------------------------------

    def info(self, environ):
        return _json_response({
            "version": getattr(hifus, "__version__", None),
            "masses": sorted(hifus.BUNDLED_TABLES), "default_masses": hifus.DEFAULT_TABLE,
            "fields": [field._asdict() for field in hifus.FIELDS],
            "examples": list(EXAMPLES),
            "measured_sets": sorted(measurement.name for measurement in self.measured.values()),
            "upload_limit": self.upload_limit, "workers": self.workers, "plotly": self.has_plotly,
            "step": quantities.DEFAULT_STEP,
        })

    def run(self, environ):
        query = _query(environ)
        energies, lab = self.energies(query)
        spanned = energy_range(_one(query, "energies")) if energies is not None else None
        reaction, masses, gamma, result, seconds = self.result(query)
        answer = {"run": json.loads(result.to_json()), "seconds": seconds,
                  "input": {"reaction": _one(query, "reaction").strip(), "masses": masses, "gamma": gamma,
                            "energies": _one(query, "energies"), "lab": lab},
                  "command": command_line(reaction, masses, gamma, energies, lab, spanned),
                  "python": python_call(reaction, masses, gamma, energies, lab, spanned),
                  "energies": None, "measured_data": None,
                  "model_barrier_distribution": data.model_barrier_distribution(result)}
        if energies is not None:
            rows = self.cross_sections(result, energies, lab)
            answer["energies"] = {"lab": lab, "columns": list(rows.dtype.names),
                                  "rows": [[_cell(v) for v in row] for row in rows.tolist()]}
        measured = self.measured.get(tuple(float(v) for v in reaction))
        if measured is not None:
            answer["measured_data"] = data.measured_json(measured)
        return _json_response(answer)

    def energies(self, query):
        """The energies asked for (a list of floats, or None) and whether they
        are laboratory energies; a range is counted before it is expanded."""
        text = _one(query, "energies").strip()
        lab = _one(query, "lab") in ("1", "true", "yes", "on")
        if not text:
            return None, lab
        try:
            values = energy_list(text, MAX_ENERGIES)
        except ValueError as error:
            raise HttpError(400, str(error)) from None
        return values, lab

    def cross_sections(self, result, energies, lab):
        def work():
            if lab:
                return result.cross_sections(energies, lab=True)
            return result.cross_sections(energies)
        return self.in_slot(work)

    def in_slot(self, work):
        """work() in one of the cores' slots, or 503 when all stay taken for
        longer than the wait."""
        if not self.slots.acquire(timeout=self.wait_seconds):
            raise HttpError(503, f"all {self.workers} computing slots are busy; try again shortly",
                            [("Retry-After", "1")])
        try:
            return work()
        finally:
            self.slots.release()

    def in_process(self, job, *arguments):
        """job(*arguments) in a computing slot and a process of its own, killed
        after the time limit: the job's JSON answer, or its error."""
        try:
            status, value = self.in_slot(lambda: self.processes.run(job, arguments, self.time_limit))
        except worker_processes.TimeLimitExceeded:
            raise HttpError(503, f"the computation ran longer than this server's limit of {self.time_limit:g} s "
                                 f"and was stopped; ask for less, or run it on your machine") from None
        except worker_processes.WorkerFailed as error:
            raise HttpError(500, f"the computation ended without an answer ({error})") from None
        if status == 500:  # a fault of the server's own code: logged, not shown
            raise RuntimeError(value)
        if status != 200:
            raise HttpError(status, value)
        return _json_response(value)

    def download(self, environ):
        query = _query(environ)
        wanted = _one(query, "file")
        if wanted not in RUN_FILES + ("json", "csv"):
            raise HttpError(400, f"file={wanted[:40]!r}: choose one of {', '.join(RUN_FILES)}, json, csv")
        reaction, masses, gamma, result, _ = self.result(query)
        stem = _safe_name(json.loads(result.to_json())["reaction"])
        if wanted in RUN_FILES:
            body = result.file_texts()[wanted]
            kind, name = "text/plain; charset=utf-8", f"{stem}-{wanted}"
        elif wanted == "json":
            body, kind, name = result.to_json().encode(), "application/json", f"{stem}.json"
        else:
            body, kind, name = self.csv(result, query), "text/csv; charset=utf-8", f"{stem}.csv"
        if isinstance(body, str):
            body = body.encode()
        return 200, [("Content-Type", kind), ("Content-Disposition", f'attachment; filename="{name}"')], body

    def csv(self, result, query):
        """Every scalar as name,value,unit, then the excitation functions (the
        energies asked for, else the run's grid)."""
        energies, lab = self.energies(query)
        rows = result.xsec if energies is None else self.cross_sections(result, energies, lab)
        run = json.loads(result.to_json())
        lines = ["# hifus run " + run["reaction"], "name,value,unit"]
        for field in hifus.FIELDS:
            value = run.get(field.name)
            lines.append(f"{field.name},{'' if value is None else value},{field.unit}")
        lines.append("")
        lines.append(",".join(rows.dtype.names))
        for row in rows.tolist():
            lines.append(",".join(v if isinstance(v, str) else repr(v) for v in row))
        return "\n".join(lines) + "\n"

    def upload(self, environ):
        """A measured table in the body (bytes, at most upload_limit): its points
        and the barrier distribution they imply. The reaction is the table's
        '# reaction:' line, or the one typed (reaction=); with neither, the
        points are still shown."""
        body = _body(environ, self.upload_limit)
        query = _query(environ)
        name = _one(query, "name")[:80] or "uploaded table"
        return _json_response(data.measured_json(self.measurement(body, name, _one(query, "reaction"))))

    def measurement(self, text, name, reaction="", require_reaction=False):
        """The workbench's reading of a table sent to the page; the reaction
        typed (if any) stands before the table's own line."""
        reaction = reaction.strip() or None
        if reaction is not None and len(reaction) > 200:
            raise HttpError(400, "the reaction is longer than 200 characters")
        return hifus.Measurement.parse(text, name=name, reaction=reaction, require_reaction=require_reaction)

    def cc(self, environ):
        """hifus.cc on the input of hifus-cc, sent as TOML or as JSON with the same tables."""
        body = _body(environ, cc_web.BODY_LIMIT)
        try:
            tables = cc_web.normalise(cc_web.parse(body, environ.get("CONTENT_TYPE")))
            cc_web.check_work(tables)
        except cc_web.CcRequestError as error:
            raise HttpError(error.status, error.message) from None

        return self.in_process(worker_processes.cc_job, tables)

    def structure(self, environ):
        """The collective states of a nucleus by hifus-cc's rules (its table
        data/collective-states.csv, odd nuclei from an even-even neighbour) as
        hifus.cc's argument, or inert, with the warning that says why; with
        reaction=40Ca+96Zr, those of both nuclei ("projectile", "target") and
        the default bare potential and its s-wave barrier, as hifus-cc
        REACTION --describe gives them."""
        query = _query(environ)
        if "reaction" in query:
            return self.reaction_structure(_one(query, "reaction").strip())
        text = _one(query, "nucleus").strip()
        if not text or len(text) > 20:
            raise HttpError(400, "give nucleus=154Sm (mass number and element symbol) or reaction=40Ca+96Zr")
        try:
            A, Z, _, _ = hifus.parse_reaction(f"{text}+{text}")
        except hifus.HifusError:
            raise HttpError(400, f"nucleus={text!r}: not a nuclide; write e.g. 154Sm, 16O, a") from None
        return _json_response(_nucleus_structure(A, Z))

    def reaction_structure(self, text):
        if not text or len(text) > 40:
            raise HttpError(400, "give reaction=40Ca+96Zr")
        try:
            A1, Z1, A2, Z2 = hifus.parse_reaction(text)
            name = collective.reaction_name((A1, Z1, A2, Z2), hifus.ELEMENT_SYMBOLS)
            described = json.loads(_cc.describe({"reaction": name}))
        except hifus.HifusError as error:
            raise HttpError(400, f"reaction={text!r}: {error}") from None
        return _json_response({"reaction": name, "projectile": _nucleus_structure(A1, Z1),
                               "target": _nucleus_structure(A2, Z2), "potential": described["potential"],
                               "bare_barrier": described["bare_barrier"], "warnings": described["warnings"]})

    def fit(self, environ):
        """The workbench's fit of the default model to a table sent as JSON:
        {"reaction", "masses", "data" (the table's text), "name", "free"}."""
        body = _body(environ, self.upload_limit + 64 * 1024)
        try:
            request = cc_web.strict_json(body.decode("utf-8"))
        except (ValueError, UnicodeDecodeError) as error:
            raise HttpError(400, f"the fit request is not JSON: {error}") from None
        if not isinstance(request, dict) or not isinstance(request.get("data"), str):
            raise HttpError(400, 'the fit request needs "data", the measured table as text')
        model = request.get("model", "default")
        if not isinstance(model, str):
            raise HttpError(400, '"model" is the name of a model: "default" or "cc"')
        free = request.get("free")
        if free is not None and (not isinstance(free, list) or not all(isinstance(name, str) for name in free)
                                 or len(free) > 6):
            raise HttpError(400, '"free" is a list of parameter names, e.g. ["dB", "gamma"]')
        if free is not None and len(set(free)) != len(free):
            raise HttpError(400, f'"free" names a parameter twice: {", ".join(free)[:80]}')
        masses = _masses({"masses": [str(request["masses"])]} if request.get("masses") else {})
        name = str(request.get("name") or "uploaded table")[:80]
        measurement = self.measurement(request["data"], name, str(request.get("reaction") or ""),
                                       require_reaction=True)
        numerics = None
        if model == "cc":
            self.check_cc_fit(measurement.reaction, measurement.E.tolist())
            numerics = {"threads": 1}  # one core per computation, as everywhere on this server
        # The table is read here (its errors are 400s at once); the fit runs in a process of its own.
        return self.in_process(worker_processes.fit_job, measurement, model, free, masses, numerics)

    def check_cc_fit(self, reaction, energies):
        """A coupled-channels fit is some hundred calculations at the data's
        energies: each must be cheap (a twentieth of what one /api/cc request
        may ask for), so that a fit ends within a minute or two; the fitted
        curve at the end is one calculation more, on its own grid, and may
        cost what one /api/cc request may."""
        if len(energies) > cc_web.MAX_ENERGIES:
            raise HttpError(400, f"{len(energies)} points; this server fits at most {cc_web.MAX_ENERGIES}")
        arguments = collective.cc_arguments(reaction, hifus.ELEMENT_SYMBOLS, self.collective_states)
        if arguments is None:
            return  # the fit itself says the target is not in the table
        name = " + ".join(collective.nucleus_name(A, Z, hifus.ELEMENT_SYMBOLS)
                          for A, Z in (reaction[:2], reaction[2:]))
        curve = worker_processes.curve_energies(energies, CoupledChannelsModel.grid)
        for values, limit, what in ((energies, cc_web.MAX_WORK / 20, "each calculation of the fit: "),
                                    (curve.tolist(), cc_web.MAX_WORK, "the fitted curve: ")):
            # Solved at these energies only (no D).
            tables = {"reaction": name, "energies": {"list": [float(e) for e in values]},
                      "output": {"barrier_distribution": False}, **arguments}
            try:
                cc_web.check_work(tables, limit=limit, advice="or fit on your machine with hifus-fit --model cc")
            except cc_web.CcRequestError as error:
                raise HttpError(error.status, what + error.message) from None


# --- helpers ------------------------------------------------------------------------------------------------------

def _static(body, kind):
    return body, kind, '"' + hashlib.sha256(body).hexdigest()[:32] + '"'


def _json_bytes(value):
    return json.dumps(value, allow_nan=False, separators=(",", ":")).encode()


def _json_response(value):
    return 200, [("Content-Type", "application/json")], _json_bytes(value)


def _nucleus_structure(A, Z):
    name = collective.nucleus_name(A, Z, hifus.ELEMENT_SYMBOLS)
    found = collective.lookup(A, Z)
    arguments = found["arguments"]
    if arguments.get("inert"):
        return {"nucleus": name, "mode": "inert", "arguments": None, "sources": [], "warning": found["warning"]}
    return {"nucleus": name, "mode": "rotation" if "rotation" in arguments else "vibration",
            "arguments": arguments, "sources": sorted({row["source"] for row in found["rows"]}),
            "taken_from": found["taken_from"], "warning": found["warning"]}


def _query(environ):
    try:
        return urllib.parse.parse_qs(environ.get("QUERY_STRING", ""), keep_blank_values=True,
                                     strict_parsing=False, errors="strict", max_num_fields=50)
    except (ValueError, UnicodeDecodeError) as error:
        raise HttpError(400, f"the query cannot be read: {error}") from None


def _one(query, name):
    values = query.get(name, [""])
    if len(values) > 1:
        raise HttpError(400, f"{name} is given {len(values)} times")
    return values[0]


def _masses(query):
    """A bundled table by name; never a path."""
    masses = _one(query, "masses") or hifus.DEFAULT_TABLE
    if masses not in hifus.BUNDLED_TABLES:
        raise HttpError(400, f"masses={masses[:40]!r} is not a bundled table: "
                             f"choose {' or '.join(sorted(hifus.BUNDLED_TABLES))}")
    return masses


def _number(text, name):
    try:
        return float(text)
    except ValueError:
        raise HttpError(400, f"{name}: {text.strip()[:40]!r} is not a number") from None


def _finite(value):
    return value if math.isfinite(value) else None


def _cell(value):
    """A table cell as JSON holds it: text as it is, numbers null when not finite."""
    return value if isinstance(value, str) else _finite(value)


def _body(environ, limit):
    length_text = environ.get("CONTENT_LENGTH") or ""
    if not length_text.isdigit():
        raise HttpError(411, "the upload needs a Content-Length")
    length = int(length_text)
    if length > limit:
        raise HttpError(413, f"the upload has {length} bytes; at most {limit} are accepted")
    body = environ["wsgi.input"].read(length)
    if len(body) != length:
        raise HttpError(400, "the upload ended early")
    return body


def _safe_name(text):
    return re.sub(r"[^A-Za-z0-9+._-]", "_", text)[:80] or "hifus"


def _number_text(value):
    return str(int(value)) if float(value).is_integer() else repr(float(value))


def command_line(reaction, masses, gamma, energies, lab, spanned=None):
    """The hifus run that gives these numbers (its files, its summary). The
    energies are written from the parsed numbers, never from the typed text,
    so that the line holds nothing but numbers the program reads."""
    line = f"echo {' '.join(_number_text(v) for v in reaction)} | hifus --masses {masses}"
    if energies is not None:
        values = spanned if spanned is not None else energies
        line += " --energies " + (":" if spanned is not None else ",").join(_number_text(v) for v in values)
        line += " --lab" if lab else ""
    if gamma is not None:
        line += "   # gamma is chosen in Python only"
    return line


def python_call(reaction, masses, gamma, energies, lab, spanned=None):
    """The module's calls that give these numbers: every energy is in the call
    (a range as the expression that makes the server's doubles, start + k step)."""
    args = ", ".join(_number_text(v) for v in reaction)
    call = f'r = hifus.run({args}, masses="{masses}"' + (f", gamma={gamma!r})" if gamma is not None else ")")
    lines = ["import hifus", call]
    if energies is not None:
        if spanned is not None:
            start, _, step = spanned
            values = f"[{float(start)!r} + k * {float(step)!r} for k in range({len(energies)})]"
        else:
            values = "[" + ", ".join(repr(float(v)) for v in energies) + "]"
        lines.append(f"r.cross_sections({values}" + (", lab=True)" if lab else ")"))
    return "\n".join(lines)
