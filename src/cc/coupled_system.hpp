#pragma once

#include <functional>
#include <vector>

#include <Eigen/Dense>

namespace hifus::cc {

// The coupled radial equations u'' = (A(r) + J(J+1)/r^2 - (2mu/hbar^2) E) u on
// an equidistant grid, with everything that depends neither on E nor on J
// computed once: A(r) = (2mu/hbar^2) (V_bare(r) + eps_n delta_nm + V_nm(r)) and
// its eigen-decomposition. Grid points r_k = rAbs + (k - 2) h: two points
// inside the absorption radius (for the derivatives of A there), the last two
// are the matching points, where the coupling is switched off so that the
// channels leave as plain Coulomb waves.
struct CoupledSystem {
    int channels = 0;
    double h = 0.0;             // fm
    double rAbs = 0.0;          // fm
    int size = 0;               // grid points
    double kappa = 0.0;         // 2 mu / hbar^2 (MeV^-1 fm^-2)
    double charge = 0.0;        // Z_P Z_T e^2 (MeV fm)
    std::vector<double> thresholds;  // MeV
    std::vector<double> a;           // size x N x N (fm^-2), row-major per point
    std::vector<double> eigenvalues; // size x N
    std::vector<double> eigenvectors;// size x N x N: [k][n][m] = component n of eigenvector m

    static constexpr int kFirst = 2;  // index of rAbs
    double r(int k) const { return rAbs + (k - kFirst) * h; }
    int matchIndex() const { return size - 2; }
};

// bare(r): the bare potential (MeV); coupling(r, V): fills the N x N coupling
// matrix V_nm(r) (MeV). The grid runs from rAbs to the point nearest rMax.
CoupledSystem makeCoupledSystem(double rAbs, double rMax, double h, double kappa, double charge,
                                const std::vector<double>& thresholds,
                                const std::function<double(double)>& bare,
                                const std::function<void(double, Eigen::MatrixXd&)>& coupling);

}  // namespace hifus::cc
