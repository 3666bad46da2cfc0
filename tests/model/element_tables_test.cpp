#include "model/element_tables.hpp"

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

TEST(ElementTables, EverySymbolAsInThePeriodicTablePaddedToTwoCharacters) {
    std::istringstream symbols(kPeriodicTable);
    int Z = 0;
    for (std::string symbol; symbols >> symbol;) {
        ++Z;
        if (symbol.size() == 1) symbol += ' ';
        EXPECT_EQ(elementSymbol(Z), symbol) << "Z = " << Z;
    }
    EXPECT_EQ(Z, kHeaviestElement);
}

// The model's documented reference isotopes, Z = 1 to 110. Most are the
// mass number nearest the standard atomic weight; those that are not (21 for
// Ne, 36 for Cl, 41 for Ca, 128 for I, 147 for Sm) are deliberate and must
// stay: the reference-system rule is defined with them.
constexpr int kReferenceMassNumbers[] = {
    1,   4,   7,   9,   11,  12,  14,  16,  19,  21,  23,  25,  27,  29,  31,  33,  36,  40,  40,  41,
    45,  48,  51,  52,  55,  56,  59,  59,  64,  66,  70,  73,  75,  79,  80,  84,  86,  88,  89,  92,
    93,  96,  98,  102, 103, 107, 108, 113, 115, 119, 122, 128, 128, 132, 133, 138, 139, 141, 141, 145,
    145, 147, 152, 158, 159, 163, 165, 168, 169, 173, 175, 179, 181, 184, 187, 191, 193, 196, 197, 201,
    205, 208, 209, 210, 210, 222, 223, 226, 227, 232, 231, 238, 237, 244, 243, 247, 247, 251, 252, 257,
    258, 259, 260, 261, 262, 263, 264, 265, 268, 269,
};

TEST(ElementTables, EveryReferenceMassNumberAsDocumented) {
    static_assert(std::size(kReferenceMassNumbers) == kHeaviestElement);
    for (int Z = 1; Z <= kHeaviestElement; ++Z) {
        EXPECT_EQ(referenceMassNumber(Z), kReferenceMassNumbers[Z - 1]) << "Z = " << Z;
    }
}

TEST(ElementTables, NoEntryOutsideOneTo110) {
    EXPECT_THROW(elementSymbol(0), std::out_of_range);
    EXPECT_THROW(referenceMassNumber(111), std::out_of_range);
}

}  // namespace
}  // namespace hifus
