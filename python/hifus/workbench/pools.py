"""Pools that share the sampler's full-model evaluations out: one process,
the cores of this machine (forked processes), or the ranks of an MPI job.

Every pool maps a function over a list and returns the answers in the
list's order, so the chain does not depend on the pool. The work is done by
a module-level function over an evaluator that each process already holds:
forked processes inherit it, MPI ranks build it themselves from the same
command line (so nothing unpicklable is ever sent; a task is a tuple of
numbers)."""

import os

_evaluator = None


def _call(task):
    return _evaluator(task)


def _single_thread():
    getattr(_evaluator, "single_thread", lambda: None)()


class SerialPool:
    size = 1
    is_master = True

    def __init__(self, evaluator):
        global _evaluator
        _evaluator = evaluator

    def map(self, tasks):
        return [_call(t) for t in tasks]

    def close(self):
        pass


class CoresPool:
    """``processes`` forked workers (default: every core)."""

    is_master = True

    def __init__(self, evaluator, processes=None):
        import multiprocessing
        global _evaluator
        _evaluator = evaluator
        self.size = processes or os.cpu_count() or 1
        self._pool = multiprocessing.get_context("fork").Pool(self.size, initializer=_single_thread)

    def map(self, tasks):
        if not tasks:
            return []
        chunk = max(1, len(tasks) // (4 * self.size))
        return self._pool.map(_call, tasks, chunksize=chunk)

    def close(self):
        self._pool.close()
        self._pool.join()


class MPIPool:
    """Rank 0 runs the sampler and shares each list out in equal contiguous
    parts over all ranks, itself included; the other ranks wait in serve()
    until close(). A worker's exception is sent back and raised on rank 0."""

    def __init__(self, evaluator):
        from mpi4py import MPI
        global _evaluator
        _evaluator = evaluator
        self.comm = MPI.COMM_WORLD
        self.rank = self.comm.Get_rank()
        self.size = self.comm.Get_size()
        self.is_master = self.rank == 0
        if self.size > 1:
            _single_thread()

    def _parts(self, n):
        bounds = [n * r // self.size for r in range(self.size + 1)]
        return [(bounds[r], bounds[r + 1]) for r in range(self.size)]

    def map(self, tasks):
        parts = self._parts(len(tasks))
        for rank in range(1, self.size):
            lo, hi = parts[rank]
            self.comm.send(("map", tasks[lo:hi]), dest=rank)
        lo, hi = parts[0]
        out = [_call(t) for t in tasks[lo:hi]]
        failure = None
        for rank in range(1, self.size):
            kind, answers = self.comm.recv(source=rank)
            if kind == "error" and failure is None:
                failure = answers
            out.extend(answers if kind == "ok" else [])
        if failure is not None:
            raise RuntimeError(f"an MPI rank failed: {failure}")
        return out

    def serve(self):
        import time
        while True:
            # Polled with short sleeps: a blocking receive of Open MPI spins and would take a core
            # from rank 0 while it works alone (the fit, the maximum, the figures).
            while not self.comm.Iprobe(source=0):
                time.sleep(0.0005)
            kind, tasks = self.comm.recv(source=0)
            if kind == "stop":
                return
            try:
                self.comm.send(("ok", [_call(t) for t in tasks]), dest=0)
            except Exception as error:  # noqa: BLE001 - reported on rank 0
                self.comm.send(("error", f"{type(error).__name__}: {error}"), dest=0)

    def close(self):
        if self.is_master:
            for rank in range(1, self.size):
                self.comm.send(("stop", None), dest=rank)


def make_pool(kind, evaluator, processes=None):
    """'serial', 'cores' (processes: default every core) or 'mpi'."""
    if kind == "serial" or (kind == "cores" and (processes or os.cpu_count() or 1) == 1):
        return SerialPool(evaluator)
    if kind == "cores":
        return CoresPool(evaluator, processes)
    if kind == "mpi":
        return MPIPool(evaluator)
    raise ValueError(f"pool {kind!r} is not one of cores, mpi, serial")
