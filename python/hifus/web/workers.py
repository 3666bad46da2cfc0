"""Computations hifus-web can stop: each coupled-channels calculation and each
fit runs in a process of its own, which the server kills when it runs past its
time limit. The C++ solver has no point where it could be interrupted, so a
thread could only be abandoned, still holding its core; a process is ended.

The processes are forked from multiprocessing's fork server, started once at
start-up with hifus imported (a fork of the threaded server itself could
inherit a lock held by another thread), so that one costs some tens of
milliseconds, not the second of a fresh interpreter. A process sees nothing
of the server but its arguments, and hands back (HTTP status, JSON-ready
value) through a pipe.
"""

import math
import multiprocessing
import multiprocessing.forkserver
import threading
import time

import numpy as np


class TimeLimitExceeded(Exception):
    """The computation ran past its time limit and was stopped."""


class WorkerFailed(Exception):
    """The process ended without an answer (killed from outside, out of memory)."""


class Workers:
    def __init__(self):
        self.context = multiprocessing.get_context("forkserver")
        self.context.set_forkserver_preload(["hifus", "hifus.web.workers"])
        multiprocessing.forkserver.ensure_running()
        # multiprocessing keeps a module-wide set of children: starts are taken one at a time.
        self.start_lock = threading.Lock()

    def run(self, job, arguments, time_limit):
        """job(*arguments) in a process of its own: (status, value) as the job
        returns them; TimeLimitExceeded after time_limit seconds (the process
        is killed), WorkerFailed when it ends without an answer."""
        receive, send = self.context.Pipe(duplex=False)
        process = self.context.Process(target=_serve, args=(send, job, arguments), daemon=True)
        with self.start_lock:
            process.start()
        send.close()
        try:
            if not receive.poll(time_limit):
                process.kill()
                process.join()
                raise TimeLimitExceeded()
            try:
                answer = receive.recv()
            except EOFError:
                process.join()
                raise WorkerFailed(f"exit status {process.exitcode}") from None
        finally:
            receive.close()
        process.join()
        return answer

    def close(self):
        """Kills the computations still running."""
        for child in multiprocessing.active_children():
            child.kill()
            child.join(timeout=10)


def _serve(send, job, arguments):
    try:
        answer = job(*arguments)
    except Exception as error:  # a fault of the server's code: logged by the server, not shown
        answer = (500, f"{type(error).__name__}: {error}")
    send.send(answer)
    send.close()


# --- the jobs: (status, JSON-ready value); status 200 or an error's with its message ------------------------------

def cc_job(tables):
    """hifus.cc on checked tables and the answer the page shows."""
    import hifus

    from . import cc as cc_web
    started = time.perf_counter()
    try:
        result = cc_web.compute(tables)
        return 200, cc_web.answer(tables, result, time.perf_counter() - started)
    except cc_web.CcRequestError as error:
        return error.status, error.message
    except (hifus.HifusError, TypeError) as error:  # a hifus.CcInputError names the key; a wrong type is the input's
        return 400, str(error)


# The fitted curve the page draws: at most this many points over the data's
# range (the model's own grid where that gives fewer), so that a point at
# 10 000 MeV does not ask for 200 000 evaluations.
MAX_CURVE_POINTS = 400


def curve_energies(E, grid, step=2.0):
    """The curve's energies: the measured range widened by two steps of D, on
    the model's grid or, where that would give more than MAX_CURVE_POINTS, on
    an even grid of MAX_CURVE_POINTS."""
    low = max(float(np.min(E)) - 2 * step, 2 * step + grid)
    high = float(np.max(E)) + 2 * step
    if not high > low:
        return np.array([low])
    spacing = max(grid, (high - low) / (MAX_CURVE_POINTS - 1))
    count = min(MAX_CURVE_POINTS, int(math.floor((high - low) / spacing + 1e-9)) + 1)
    return low + spacing * np.arange(count)


def fit_job(measurement, model, free, masses, numerics):
    """hifus.fit of the model to a hifus.Measurement and the fitted sigma on
    the curve's grid."""
    import hifus
    try:
        result = hifus.fit(measurement, model=model, free=free, masses=masses, numerics=numerics)
        energies = curve_energies(measurement.E, getattr(result.model, "grid", 0.05))
        qel = measurement.quasi_elastic
        # Quasi-elastic ratios are fitted by the model's ratio; the page draws it with the elastic curves.
        if qel:
            curves = result.curves(energies=energies)
            columns = {"ratio": curves["ratio_fit"], "D_qel": curves["D_qel_fit"]}
        else:
            columns = {"sigma": result.sigma(energies)}
    except hifus.HifusError as failure:  # the input's fault (a FitError, a MeasurementError): said as hifus says it
        return 400, str(failure)
    curve = {"E": [_finite(v) for v in energies.tolist()]}
    for key, values in columns.items():
        curve[key] = [_finite(v) for v in np.asarray(values, dtype=float).tolist()]
    return 200, {
        "values": result.values, "errors": result.errors, "free": result.free,
        "chi2": _finite(result.chi2), "ndof": result.ndof, "chi2_ndof": _finite(result.chi2_ndof),
        "valid": result.valid, "message": result.message, "error_policy": result.error_policy,
        "at_limit": result.at_limit, "kind": "qel" if qel else "fusion", "curve": curve,
    }


def _finite(value):
    if value is None:
        return None
    value = float(value)
    return value if math.isfinite(value) else None
