/*
 * Precomputes, at every grid point, the matrix A = kappa (V_coupling + V_bare + thresholds) and
 * its eigen-decomposition, so that solving at each energy and partial wave reuses them.
 */
#include "cc/coupled_system.hpp"

#include <cmath>
#include "cc/cc_input.hpp"

namespace hifus::cc {

CoupledSystem makeCoupledSystem(double rAbs, double rMax, double h, double kappa, double charge,
                                const std::vector<double>& thresholds,
                                const std::function<double(double)>& bare,
                                const std::function<void(double, Eigen::MatrixXd&)>& coupling) {
    // The negated comparisons also reject NaN step sizes and radii.
    if (!(h > 0) || !(rMax - rAbs >= 4 * h)) {
        throw CcError("the grid from the absorption radius to r_max needs at least four steps");
    }
    CoupledSystem s;
    s.channels = static_cast<int>(thresholds.size());
    s.h = h;
    s.rAbs = rAbs;
    // For example, rAbs = 5, rMax = 50 and h = 0.05 give 900 steps, plus one endpoint, plus the
    // two points inside rAbs: 903 points, with r(0) = 4.9.
    s.size = static_cast<int>(std::lround((rMax - rAbs) / h)) + 1 + CoupledSystem::kFirst;
    s.kappa = kappa;
    s.charge = charge;
    s.thresholds = thresholds;
    const int n = s.channels;
    s.a.resize(static_cast<std::size_t>(s.size) * n * n);
    s.eigenvalues.resize(static_cast<std::size_t>(s.size) * n);
    s.eigenvectors.resize(static_cast<std::size_t>(s.size) * n * n);
    Eigen::MatrixXd v(n, n);
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(n);
    for (int k = 0; k < s.size; ++k) {
        const double r = s.r(k);
        v.setZero();
        // Before the two matching points the coupling is included; at those points only the bare
        // potential and the thresholds remain.
        if (k < s.matchIndex()) coupling(r, v);
        const double vb = bare(r);
        for (int i = 0; i < n; ++i) v(i, i) += vb + thresholds[i];
        v *= kappa;
        solver.compute(v);
        for (int i = 0; i < n; ++i) {
            s.eigenvalues[static_cast<std::size_t>(k) * n + i] = solver.eigenvalues()(i);
            for (int j = 0; j < n; ++j) {
                // Both arrays are row-major per point. Entry [k][i][j] of eigenvectors is
                // component i of eigenvector j, taken from Eigen's columns.
                s.a[(static_cast<std::size_t>(k) * n + i) * n + j] = v(i, j);
                s.eigenvectors[(static_cast<std::size_t>(k) * n + i) * n + j] = solver.eigenvectors()(i, j);
            }
        }
    }
    return s;
}

}  // namespace hifus::cc
