#include "masses/mass_table.hpp"

#include "not_built.hpp"

namespace hifus {

MassTable MassTable::load(const std::filesystem::path&) { throw NotBuiltYet("the mass table reader"); }
MassTable MassTable::parse(std::string_view, const std::string&) { throw NotBuiltYet("the mass table reader"); }
std::optional<double> MassTable::massExcess(double, double) const { throw NotBuiltYet("the mass table"); }

}  // namespace hifus
