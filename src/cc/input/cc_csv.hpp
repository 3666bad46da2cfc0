#pragma once

#include <string>
#include <vector>

#include "cc/cc_result.hpp"

namespace hifus::cc {

// hifus-cc.csv: a comment line with the units, then
// E,sigma_fus,sigma_bare,mean_l,D_fus,D_bare (D empty where E - step <= 0),
// with quasi-elastic output also sigma_el_ratio,sigma_qel_ratio,E_eff,D_qel.
std::string ccCsv(const CcResult& result, double dStep, const QuasiElasticOutput& qel = {});
// The same under comment lines ("# " + each of `header`): the reaction, the
// potential and its barrier, the structure and their sources.
std::string ccCsv(const CcResult& result, double dStep, const std::vector<std::string>& header,
                  const QuasiElasticOutput& qel = {});

// hifus-cc-sigmaJ.csv: E,J,P_J,sigma_J of the coupled calculation.
std::string sigmaJCsv(const CcResult& result, double kappa);

}  // namespace hifus::cc
