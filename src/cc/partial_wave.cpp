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
void orthonormalise(double* y, double* yPrev, CMatrix& mix) {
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
    if (largest < kGrowthLimit * kGrowthLimit && smallest > 1 / (kGrowthLimit * kGrowthLimit)) return;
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
        for (int m = 0; m < n; ++m) qd[i * n + m] = q[i * n + m] / (1 - h12 * (lam[m] + shift));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            double sum = 0;
            for (int m = 0; m < n; ++m) sum += qd[i * n + m] * q[j * n + m];
            t[i * n + j] = sum;
            t[j * n + i] = sum;
        }
    }
}

// Numerov from the first two points to the last: y_{k+1} = 12 T_k y_k -
// 10 y_k - y_{k-1}. On return y holds the last point, yPrev the one before.
template <int N>
void propagate(const CoupledSystem& s, double L, double kE, double*& y, double*& yPrev, double*& yNext, CMatrix& mix) {
    const int n = N > 0 ? N : s.channels;
    const int c = 2 * n;
    std::vector<double> qd(static_cast<std::size_t>(n) * n), t(static_cast<std::size_t>(n) * n), next(n * c);
    const int last = s.size - 1;
    for (int k = CoupledSystem::kFirst + 1; k < last; ++k) {
        inverseAt<N>(s, k, L, kE, n, qd.data(), t.data());
        for (int i = 0; i < n; ++i) {
            double* row = next.data() + i * c;
            for (int col = 0; col < c; ++col) row[col] = -10 * y[i * c + col] - yPrev[i * c + col];
            for (int j = 0; j < n; ++j) {
                const double tij = 12 * t[i * n + j];
                const double* yj = y + j * c;
                for (int col = 0; col < c; ++col) row[col] += tij * yj[col];
            }
        }
        std::copy(next.begin(), next.end(), yNext);
        double* old = yPrev;
        yPrev = y;
        y = yNext;
        yNext = old;
        if ((k & 15) == 0) orthonormalise(y, yPrev, mix);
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

}  // namespace

PartialWave solvePartialWave(const CoupledSystem& s, double E, int J, IncomingBasis basis,
                             const std::vector<ChannelMatch>& match) {
    const int n = s.channels;
    const int c = 2 * n;  // columns: real parts of the n solutions, then their imaginary parts
    const double h12 = s.h * s.h / 12;
    const double L = J * (J + 1.0);
    const double kE = s.kappa * E;
    const Start start = incomingStart(s, E, J, basis);

    std::vector<double> buffer(3 * static_cast<std::size_t>(n) * c);
    double* yPrev = buffer.data();
    double* y = yPrev + n * c;
    double* yNext = y + n * c;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            yPrev[i * c + j] = start.y0(i, j).real();
            yPrev[i * c + n + j] = start.y0(i, j).imag();
            y[i * c + j] = start.y1(i, j).real();
            y[i * c + n + j] = start.y1(i, j).imag();
        }
    }
    // The columns carried are the incoming-wave solutions times `mix`.
    CMatrix mix = CMatrix::Identity(n, n);
    std::vector<double> t(static_cast<std::size_t>(n) * n), qd(static_cast<std::size_t>(n) * n);

    // T = (1 - h^2/12 W)^-1 from the eigen-decomposition of A: W = A + s 1.
    auto inverseHere = [&](int k) { inverseAt<0>(s, k, L, kE, n, qd.data(), t.data()); };

    switch (n) {
    case 1: propagate<1>(s, L, kE, y, yPrev, yNext, mix); break;
    case 2: propagate<2>(s, L, kE, y, yPrev, yNext, mix); break;
    case 3: propagate<3>(s, L, kE, y, yPrev, yNext, mix); break;
    case 4: propagate<4>(s, L, kE, y, yPrev, yNext, mix); break;
    case 5: propagate<5>(s, L, kE, y, yPrev, yNext, mix); break;
    case 6: propagate<6>(s, L, kE, y, yPrev, yNext, mix); break;
    case 8: propagate<8>(s, L, kE, y, yPrev, yNext, mix); break;
    default: propagate<0>(s, L, kE, y, yPrev, yNext, mix); break;
    }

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

}  // namespace hifus::cc
