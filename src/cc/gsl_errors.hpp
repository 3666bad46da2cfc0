#pragma once

namespace hifus::cc {

// GSL's default error handler aborts the process. The solver reads the status
// of every GSL call itself (the Coulomb matching falls back to the WKB decay
// where a special function fails), so a process that runs it turns the
// handler off, by this one function and under one rule: once, at the start,
// before any thread starts — in main() of each program (hifus-cc, the
// benchmarks, the test programs of the solver) and when the Python module
// hifus._cc is imported. Never from a library routine or a worker thread:
// the handler is one process-wide pointer that GSL reads without a lock.
void turnOffGslErrorHandler();

}  // namespace hifus::cc
