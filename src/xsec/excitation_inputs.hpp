#pragma once

namespace hifus {

// What the excitation functions take from the barrier search and the driver.
struct ExcitationInputs {
    double R0 = 0.0;     // barrier radius (fm)
    double B0 = 0.0;     // barrier height (MeV)
    double hw = 0.0;     // barrier curvature, used in place of hbar*omega
    double Emin = 0.0;   // lowest centre-of-mass energy (MeV)
    double Emax = 0.0;   // highest centre-of-mass energy (MeV)
    double f = 0.0;      // Bf = f * B0
    double gamma = 1.0;  // width parameter of D_1
    int threads = 0;     // threads sharing out the energy rows, 0 for one per core; the output does not depend on it
};

}  // namespace hifus
