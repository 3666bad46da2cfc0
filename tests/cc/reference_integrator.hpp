#pragma once

#include <complex>
#include <functional>

namespace hifus::cc::test {

// An integrator independent of the library's: classical fourth-order
// Runge-Kutta for u'' = W(r) u of one channel, started at rAbs from the WKB
// incoming wave (u = 1, u' = (-ik - k'/2k) u) and matched at rMax to Coulomb
// functions through u and u'. The penetrability is the current absorbed at
// rAbs over the incident current.
struct ReferenceProblem {
    std::function<double(double)> potential;  // MeV, including the point Coulomb potential
    double kappa = 0.0;                       // 2 mu / hbar^2
    double charge = 0.0;                      // Z_P Z_T e^2
    double rAbs = 0.0, rMax = 0.0;
};

double referencePenetrability(const ReferenceProblem& problem, double E, int J, int steps);

}  // namespace hifus::cc::test
