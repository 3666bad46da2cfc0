#include "masses/element_tables.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>

namespace hifus {
namespace {

// The IUPAC symbols in order of Z, written out as the periodic table reads,
// apart from the code's table.
constexpr const char* kPeriodicTable =
    "H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co Ni Cu Zn Ga Ge As Se Br Kr "
    "Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I Xe Cs Ba La Ce Pr Nd Pm Sm Eu Gd Tb Dy Ho Er Tm Yb "
    "Lu Hf Ta W Re Os Ir Pt Au Hg Tl Pb Bi Po At Rn Fr Ra Ac Th Pa U Np Pu Am Cm Bk Cf Es Fm Md No Lr "
    "Rf Db Sg Bh Hs Mt Ds";

TEST(ElementTables, EverySymbolAsInThePeriodicTable) {
    std::istringstream symbols(kPeriodicTable);
    int Z = 0;
    for (std::string symbol; symbols >> symbol;) {
        ++Z;
        EXPECT_EQ(elementSymbol(Z), symbol) << "Z = " << Z;
    }
    EXPECT_EQ(Z, kHeaviestElement);
}

// The reference isotopes the model's rule is defined with where they are not
// the nearest to the standard atomic weight; the whole list is checked
// against independent isotope data in tests/python/test_reference_isotopes.py.
TEST(ElementTables, TheDeliberateReferenceIsotopes) {
    EXPECT_EQ(referenceMassNumber(10), 21);   // Ne, not 20
    EXPECT_EQ(referenceMassNumber(17), 36);   // Cl, not 35
    EXPECT_EQ(referenceMassNumber(20), 41);   // Ca, not 40: 44Ca does not count as neutron-rich
    EXPECT_EQ(referenceMassNumber(53), 128);  // I, not 127
    EXPECT_EQ(referenceMassNumber(62), 147);  // Sm, not 152
}

TEST(ElementTables, NoEntryOutsideOneTo110) {
    EXPECT_THROW(elementSymbol(0), std::out_of_range);
    EXPECT_THROW(referenceMassNumber(111), std::out_of_range);
}

}  // namespace
}  // namespace hifus
