#pragma once

#include <vector>

#include <Eigen/Dense>

#include "cc/cc_input.hpp"

namespace hifus::cc {

// One multipole of the Coulomb coupling: Z_P Z_T e^2 f(r) matrix, with
// f = R^lambda / r^(lambda+1) outside the charge radius R, r^lambda / R^(lambda+1) inside.
struct CoulombTerm {
    int lambda = 0;
    double radius = 0.0;  // fm
    Eigen::MatrixXd matrix;
};

// The intrinsic states of one nucleus, or of both (their product).
struct ChannelSpace {
    std::vector<double> thresholds;   // excitation energy of each channel (MeV)
    Eigen::MatrixXd nuclearOperator;  // the surface displacement operator O (fm)
    std::vector<CoulombTerm> coulomb;
    std::vector<int> projectileState, targetState;  // per channel (product space only)
};

// States and coupling operators of one nucleus of mass number A.
ChannelSpace nucleusSpace(const NucleusStructure& nucleus, double A);

// All combinations of the projectile's and the target's states, channel 0 the
// ground state of both.
ChannelSpace productSpace(const ChannelSpace& projectile, const ChannelSpace& target);

}  // namespace hifus::cc
