#include "cc/partial_wave.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <Eigen/Dense>

namespace hifus::cc {
namespace {

using Complex = std::complex<double>;
using CMatrix = Eigen::MatrixXcd;

// Solutions growing at different rates under the barrier (a channel far
// closed grows fastest and would swamp the others in every column) are kept
// independent by orthonormalising the columns whenever one has grown by this
// factor since the last time: the others then keep 1e-12 of their precision.
constexpr double kGrowthLimit = 1e4;

// y and yPrev hold N complex solutions as N x 2N real rows (real parts, then
// imaginary parts); mix records the combination of the starting solutions.
bool orthonormalise(double* y, double* yPrev, CMatrix& mix) {
    const int n = static_cast<int>(mix.rows()), c = 2 * n;
    double largest = 0, smallest = 1e300;
    for (int j = 0; j < n; ++j) {
        double norm2 = 0;
        for (int i = 0; i < n; ++i) {
            for (const double* row : {y + i * c, yPrev + i * c}) norm2 += row[j] * row[j] + row[n + j] * row[n + j];
        }
        largest = std::max(largest, norm2);
        smallest = std::min(smallest, norm2);
    }
    if (largest < kGrowthLimit * kGrowthLimit && smallest > 1 / (kGrowthLimit * kGrowthLimit)) return false;
    CMatrix stacked(2 * n, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            stacked(i, j) = Complex(y[i * c + j], y[i * c + n + j]);
            stacked(n + i, j) = Complex(yPrev[i * c + j], yPrev[i * c + n + j]);
        }
    }
    {
        const Eigen::HouseholderQR<CMatrix> qr(stacked);
        const CMatrix r = qr.matrixQR().topRows(n).triangularView<Eigen::Upper>();
        const CMatrix q = qr.householderQ() * CMatrix::Identity(2 * n, n);
        mix = r.triangularView<Eigen::Upper>().solve<Eigen::OnTheRight>(mix);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                y[i * c + j] = q(i, j).real();
                y[i * c + n + j] = q(i, j).imag();
                yPrev[i * c + j] = q(n + i, j).real();
                yPrev[i * c + n + j] = q(n + i, j).imag();
            }
        }
    }
    return true;
}

Eigen::MatrixXd aAt(const CoupledSystem& s, int k) {
    const int n = s.channels;
    Eigen::MatrixXd m(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) m(i, j) = s.a[(static_cast<std::size_t>(k) * n + i) * n + j];
    return m;
}

// T = (1 - h^2/12 W)^-1 at grid point k from the eigen-decomposition of A
// (W = A + shift 1); N > 0 fixes the number of channels at compile time.
template <int N>
void inverseAt(const CoupledSystem& s, int k, double L, double kE, int channels, double* qd, double* t) {
    const int n = N > 0 ? N : channels;
    const double h12 = s.h * s.h / 12;
    const double r = s.r(k);
    const double shift = L / (r * r) - kE;
    const double* lam = &s.eigenvalues[static_cast<std::size_t>(k) * n];
    const double* q = &s.eigenvectors[static_cast<std::size_t>(k) * n * n];
    for (int i = 0; i < n; ++i)
        for (int m = 0; m < n; ++m) qd[i * n + m] = q[i * n + m] * (1 / (1 - h12 * (lam[m] + shift)));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            double sum = 0;
            for (int m = 0; m < n; ++m) sum += qd[i * n + m] * q[j * n + m];
            t[i * n + j] = sum;
            t[j * n + i] = sum;
        }
    }
}

// u and u' at rAbs from the WKB incoming waves u ~ k^(-1/2) exp(-i int k) along
// the columns of the basis, and u at rAbs + h from the Taylor series of the
// differential equation to h^8, so that the start is as accurate as Numerov.
struct Start {
    CMatrix y0, y1;  // Numerov's y = (1 - h^2/12 W) u at the first two points
};

Start incomingStart(const CoupledSystem& s, double E, int J, IncomingBasis basis) {
    const int n = s.channels;
    const double h = s.h;
    const int k0 = CoupledSystem::kFirst;
    const double L = J * (J + 1.0);
    const double r0 = s.r(k0);
    const Eigen::MatrixXd id = Eigen::MatrixXd::Identity(n, n);
    // W and its first three derivatives at rAbs: central differences of A
    // (O(h^4) for the first two, O(h^2) for the third, which enters at h^5),
    // the centrifugal term exactly.
    const Eigen::MatrixXd am2 = aAt(s, k0 - 2), am1 = aAt(s, k0 - 1), a0 = aAt(s, k0), ap1 = aAt(s, k0 + 1),
                          ap2 = aAt(s, k0 + 2);
    Eigen::MatrixXd w[4];
    w[0] = a0 + (L / (r0 * r0) - s.kappa * E) * id;
    w[1] = (-ap2 + 8 * ap1 - 8 * am1 + am2) / (12 * h) + (-2 * L / (r0 * r0 * r0)) * id;
    w[2] = (-ap2 + 16 * ap1 - 30 * a0 + 16 * am1 - am2) / (12 * h * h) + (6 * L / (r0 * r0 * r0 * r0)) * id;
    w[3] = (ap2 - 2 * ap1 + 2 * am1 - am2) / (2 * h * h * h) + (-24 * L / (r0 * r0 * r0 * r0 * r0)) * id;

    Eigen::MatrixXd b = id;
    Eigen::VectorXd k2(n), dk2(n);
    if (basis == IncomingBasis::Eigenchannels) {
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(w[0]);
        b = solver.eigenvectors();
        k2 = -solver.eigenvalues();
        for (int j = 0; j < n; ++j) dk2(j) = -(b.col(j).transpose() * w[1] * b.col(j))(0);
    } else {
        k2 = -w[0].diagonal();
        dk2 = -w[1].diagonal();
    }
    Eigen::VectorXcd g(n);
    for (int j = 0; j < n; ++j) {
        if (k2(j) > 0) {
            g(j) = Complex(-dk2(j) / (4 * k2(j)), -std::sqrt(k2(j)));
        } else {
            // Closed at rAbs: the solution that decays inward.
            g(j) = std::sqrt(-k2(j)) - dk2(j) / (4 * k2(j));
        }
    }
    constexpr int kOrder = 8;
    CMatrix d[kOrder + 1];
    d[0] = b.cast<Complex>();
    d[1] = d[0] * g.asDiagonal();
    const double binom[7][7] = {{1}, {1, 1}, {1, 2, 1}, {1, 3, 3, 1}, {1, 4, 6, 4, 1}, {1, 5, 10, 10, 5, 1},
                                {1, 6, 15, 20, 15, 6, 1}};
    for (int m = 0; m + 2 <= kOrder; ++m) {
        d[m + 2] = CMatrix::Zero(n, n);
        for (int j = 0; j <= m && j <= 3; ++j) d[m + 2] += binom[m][j] * (w[j].cast<Complex>() * d[m - j]);
    }
    CMatrix u1 = CMatrix::Zero(n, n);
    double factor = 1.0;
    for (int m = 0; m <= kOrder; ++m) {
        u1 += factor * d[m];
        factor *= h / (m + 1);
    }
    const double r1 = s.r(k0 + 1);
    const Eigen::MatrixXd w1 = aAt(s, k0 + 1) + (L / (r1 * r1) - s.kappa * E) * id;
    Start start;
    start.y0 = (id - h * h / 12 * w[0]).cast<Complex>() * d[0];
    start.y1 = (id - h * h / 12 * w1).cast<Complex>() * u1;
    return start;
}

// P_J and S from the solutions at the matching points (yPrev at M = last - 1,
// y at M + 1), the start and the record of re-orthonormalisations.
PartialWave matchWave(const CoupledSystem& s, double E, int J, const std::vector<ChannelMatch>& match,
                      const Start& start, const CMatrix& mix, const double* yPrev, const double* y) {
    const int n = s.channels;
    const int c = 2 * n;
    const double h12 = s.h * s.h / 12;
    const double L = J * (J + 1.0);
    const double kE = s.kappa * E;
    std::vector<double> t(static_cast<std::size_t>(n) * n), qd(static_cast<std::size_t>(n) * n);
    // T = (1 - h^2/12 W)^-1 from the eigen-decomposition of A: W = A + s 1.
    auto inverseHere = [&](int k) { inverseAt<0>(s, k, L, kE, n, qd.data(), t.data()); };

    const int last = s.size - 1;
    // u at the matching points (M = last - 1 in yPrev, M + 1 in y).
    CMatrix u0(n, n), u1(n, n);
    auto toU = [&](const double* yk, int k, CMatrix& u) {
        inverseHere(k);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                Complex sum = 0;
                for (int m = 0; m < n; ++m) sum += t[i * n + m] * Complex(yk[m * c + j], yk[m * c + n + j]);
                u(i, j) = sum;
            }
        }
    };
    toU(yPrev, last - 1, u0);
    toU(y, last, u1);

    // Incoming (a) and outgoing (b) amplitudes of every solution in every channel.
    CMatrix a(n, n), b = CMatrix::Zero(n, n);
    std::vector<double> flux(n, 0.0);  // the current of a unit outgoing wave on the grid
    for (int i = 0; i < n; ++i) {
        const ChannelMatch& m = match[i];
        if (m.open) {
            const Complex det = std::conj(m.out0) * m.out1 - std::conj(m.out1) * m.out0;
            for (int j = 0; j < n; ++j) {
                a(i, j) = (u0(i, j) * m.out1 - u1(i, j) * m.out0) / det;
                b(i, j) = (std::conj(m.out0) * u1(i, j) - std::conj(m.out1) * u0(i, j)) / det;
            }
            const double w0 = s.a[(static_cast<std::size_t>(last - 1) * n + i) * n + i];
            const double w1 = s.a[(static_cast<std::size_t>(last) * n + i) * n + i];
            const double rm = s.r(last - 1), rp = s.r(last);
            flux[i] = (1 - h12 * (w0 + L / (rm * rm) - kE)) * (1 - h12 * (w1 + L / (rp * rp) - kE)) *
                      std::imag(std::conj(m.out0) * m.out1);
        } else {
            for (int j = 0; j < n; ++j) a(i, j) = u1(i, j) - m.decayRatio * u0(i, j);
        }
    }
    // Rows scaled to unit size: a channel deep under its Coulomb barrier at
    // r_max has tiny incoming amplitudes, a far-closed one huge ones.
    Eigen::VectorXcd rhs = Eigen::VectorXcd::Zero(n);
    rhs(0) = 1.0;
    for (int i = 0; i < n; ++i) {
        const double size = a.row(i).cwiseAbs().maxCoeff();
        if (size > 0) {
            a.row(i) /= size;
            rhs(i) /= size;
        }
    }
    const Eigen::VectorXcd coef = a.fullPivLu().solve(rhs);
    const Eigen::VectorXcd out = b * coef;

    Eigen::VectorXcd inner(n);
    inner = mix * coef;
    const Complex absorbed = (start.y0 * inner).dot(start.y1 * inner);  // y0^dagger y1
    PartialWave result;
    result.penetrability = -absorbed.imag() / flux[0];
    result.s.assign(n, Complex(0.0));
    for (int i = 0; i < n; ++i) {
        if (match[i].open) result.s[i] = -out(i) * std::sqrt(flux[i] / flux[0]);
    }
    return result;
}

}  // namespace

std::vector<PartialWave> solvePartialWaves(const CoupledSystem& s, const std::vector<WaveTask>& tasks,
                                           IncomingBasis basis, CcKernel kernel) {
    const int n = s.channels;
    const int c = 2 * n;  // columns: real parts of the n solutions, then their imaginary parts
    const int lanes = ccKernelLanes(kernel);
    const std::size_t point = static_cast<std::size_t>(n) * c;  // one lane's numbers at one grid point
    const int last = s.size - 1;
    std::vector<PartialWave> results(tasks.size());
    std::vector<double> buffer(3 * point * lanes), laneY(point), lanePrev(point);
    std::vector<Start> starts(lanes);
    std::vector<CMatrix> mix(lanes);
    for (std::size_t first = 0; first < tasks.size(); first += lanes) {
        // Lanes past the end of the tasks repeat the last one and are dropped.
        const int active = static_cast<int>(std::min<std::size_t>(lanes, tasks.size() - first));
        NumerovLanes w;
        w.channels = n;
        w.h = s.h;
        w.rAbs = s.rAbs;
        w.first = CoupledSystem::kFirst;
        w.eigenvalues = s.eigenvalues.data();
        w.eigenvectors = s.eigenvectors.data();
        w.lanes = lanes;
        w.yPrev = buffer.data();
        w.y = w.yPrev + point * lanes;
        w.yNext = w.y + point * lanes;
        for (int l = 0; l < lanes; ++l) {
            const WaveTask& task = tasks[first + std::min(l, active - 1)];
            w.L[l] = task.J * (task.J + 1.0);
            w.kE[l] = s.kappa * task.E;
            if (l < active) starts[l] = incomingStart(s, task.E, task.J, basis);
            const Start& start = starts[std::min(l, active - 1)];
            // The columns carried are the incoming-wave solutions times `mix`.
            mix[l] = CMatrix::Identity(n, n);
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j) {
                    w.yPrev[(i * c + j) * lanes + l] = start.y0(i, j).real();
                    w.yPrev[(i * c + n + j) * lanes + l] = start.y0(i, j).imag();
                    w.y[(i * c + j) * lanes + l] = start.y1(i, j).real();
                    w.y[(i * c + n + j) * lanes + l] = start.y1(i, j).imag();
                }
            }
        }
        auto extract = [&](int l) {
            for (std::size_t e = 0; e < point; ++e) {
                laneY[e] = w.y[e * lanes + l];
                lanePrev[e] = w.yPrev[e * lanes + l];
            }
        };
        auto insert = [&](int l, int from) {
            for (std::size_t e = 0; e < point; ++e) {
                w.y[e * lanes + l] = from < 0 ? laneY[e] : w.y[e * lanes + from];
                w.yPrev[e * lanes + l] = from < 0 ? lanePrev[e] : w.yPrev[e * lanes + from];
            }
        };
        // Numerov from the first two points to the last, the columns
        // re-orthonormalised after every step k that is a multiple of 16.
        for (int k = CoupledSystem::kFirst + 1; k < last;) {
            const int stop = std::min(last - 1, (k + 15) & ~15);
            numerovSteps(kernel, w, k, stop);
            if ((stop & 15) == 0) {
                for (int l = 0; l < active; ++l) {
                    extract(l);
                    if (orthonormalise(laneY.data(), lanePrev.data(), mix[l])) insert(l, -1);
                }
                for (int l = active; l < lanes; ++l) insert(l, active - 1);
            }
            k = stop + 1;
        }
        for (int l = 0; l < active; ++l) {
            const WaveTask& task = tasks[first + l];
            extract(l);
            results[first + l] = matchWave(s, task.E, task.J, task.match, starts[l], mix[l], lanePrev.data(), laneY.data());
        }
    }
    return results;
}

PartialWave solvePartialWave(const CoupledSystem& s, double E, int J, IncomingBasis basis,
                             const std::vector<ChannelMatch>& match) {
    return solvePartialWaves(s, {WaveTask{E, J, match}}, basis, CcKernel::Scalar).front();
}

}  // namespace hifus::cc
