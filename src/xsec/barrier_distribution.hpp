#pragma once

#include <vector>

namespace hifus {

// One row of Deff.DAT: a barrier height (MeV), D_eff normalised to 1, D_1, D_2.
struct DeffRow {
    double B = 0.0;
    double Deff = 0.0;
    double D1 = 0.0;
    double D2 = 0.0;
};

// The distribution of barrier heights over which the cross sections are
// averaged: two Gaussians D_1 (width set by gamma) and D_2, D_1 with gamma = 1,
// and the effective weight function D_eff built from D_1 and D_2, together
// with the grid of barrier heights they are summed on.
class BarrierDistribution {
public:
    // Grid step of the barrier heights (MeV), also the energy step of the
    // excitation functions.
    static constexpr double kBarrierStep = 0.1f;

    // Derived once from B0, f and gamma, in this order.
    struct Parameters {
        double gamma = 1.0;
        double Bf = 0.0;   // below it D_eff may switch to D_1
        double W = 0.0;    // width of the distribution
        double Bc1 = 0.0;  // centre of D_1 and D_1g1
        double Bc2 = 0.0;  // centre of D_2
        double S1 = 0.0;   // exponent scale of D_1, D_1g1
        double S2 = 0.0;   // exponent scale of D_2
        double N1 = 0.0;   // norm of D_1g1
        double N0 = 0.0;   // norm of D_1
        double N2 = 0.0;   // norm of D_2
        double Blo = 0.0;  // lowest grid point
        int nB = 0;        // grid points; 0 when the count is not a number within the int range
    };

    BarrierDistribution(double B0, double f, double gamma);

    const Parameters& parameters() const { return p_; }

    double D_1(double B) const;
    double D_1g1(double B) const;
    double D_2(double B) const;
    double D_eff(double B) const;

    // Calls visit(B) for B(0) = Blo, B(j+1) = B(j) + kBarrierStep, nB points.
    template <class Visit>
    void walkGrid(Visit&& visit) const {
        double B = p_.Blo;
        for (int j = 0; j < p_.nB; ++j) {
            visit(B);
            B = B + kBarrierStep;
        }
    }

    // The statistics of D_eff over the grid, taken in one walk when the
    // distribution is built: its norm, its undivided first moment (each term
    // added as it is formed), the mean barrier DeffFirstMoment / Dnorm and the
    // most probable barrier. On an empty grid Dnorm and the moment are 0 and
    // Bm is not a number.
    double Dnorm() const { return Dnorm_; }
    double DeffFirstMoment() const { return DeffFirstMoment_; }
    double Bm() const { return Bm_; }
    double Bmp() const { return Bmp_; }

    // One row per grid point.
    std::vector<DeffRow> table() const;

private:
    Parameters p_;
    double Dnorm_ = 0.0;
    double DeffFirstMoment_ = 0.0;
    double Bm_ = 0.0;
    double Bmp_ = 0.0;
};

}  // namespace hifus
