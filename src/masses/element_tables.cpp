#include "masses/element_tables.hpp"

#include <stdexcept>

namespace hifus {
namespace {

// clang-format off
constexpr std::array<std::string_view, kHeaviestElement> ElementSymbolTable = {
    "H", "He", "Li", "Be", "B", "C", "N", "O", "F", "Ne",  //   1-10
    "Na", "Mg", "Al", "Si", "P", "S", "Cl", "Ar", "K", "Ca",  //  11-20
    "Sc", "Ti", "V", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn",  //  21-30
    "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y", "Zr",  //  31-40
    "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn",  //  41-50
    "Sb", "Te", "I", "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd",  //  51-60
    "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb",  //  61-70
    "Lu", "Hf", "Ta", "W", "Re", "Os", "Ir", "Pt", "Au", "Hg",  //  71-80
    "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",  //  81-90
    "Pa", "U", "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm",  //  91-100
    "Md", "No", "Lr", "Rf", "Db", "Sg", "Bh", "Hs", "Mt", "Ds",  // 101-110
};

// The reference isotopes of the model's reference-system rule, as the model
// defines them (the table of the original code, carried over unchanged). Most
// are the mass number nearest the standard atomic weight; some are not, on
// purpose, and must stay as they are, since the rule and the gamma values
// published with it are defined by them: 21 for Ne (not 20), 36 for Cl (not
// 35), 41 for Ca (not 40: 44Ca, at 41 + 3, does not count as neutron-rich,
// with 40 it would), 128 for I (not 127), 147 for Sm (not 152).
constexpr std::array<int, kHeaviestElement> ReferenceMassTable = {
      1,   4,   7,   9,  11,  12,  14,  16,  19,  21,  //   1-10
     23,  25,  27,  29,  31,  33,  36,  40,  40,  41,  //  11-20
     45,  48,  51,  52,  55,  56,  59,  59,  64,  66,  //  21-30
     70,  73,  75,  79,  80,  84,  86,  88,  89,  92,  //  31-40
     93,  96,  98, 102, 103, 107, 108, 113, 115, 119,  //  41-50
    122, 128, 128, 132, 133, 138, 139, 141, 141, 145,  //  51-60
    145, 147, 152, 158, 159, 163, 165, 168, 169, 173,  //  61-70
    175, 179, 181, 184, 187, 191, 193, 196, 197, 201,  //  71-80
    205, 208, 209, 210, 210, 222, 223, 226, 227, 232,  //  81-90
    231, 238, 237, 244, 243, 247, 247, 251, 252, 257,  //  91-100
    258, 259, 260, 261, 262, 263, 264, 265, 268, 269,  // 101-110
};
// clang-format on

std::size_t slot(int Z) {
    if (Z < 1 || Z > kHeaviestElement) throw std::out_of_range("no element with Z = " + std::to_string(Z));
    return static_cast<std::size_t>(Z - 1);
}

}  // namespace

std::string_view elementSymbol(int Z) { return ElementSymbolTable[slot(Z)]; }

int referenceMassNumber(int Z) { return ReferenceMassTable[slot(Z)]; }

}  // namespace hifus
