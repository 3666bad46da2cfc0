/*
 * Checks the element lookups indexed by charge number Z: symbols always have two characters, with
 * a space after one-letter symbols, selected reference mass numbers match the listed values, and Z
 * = 0 or 111 throws std::out_of_range.
 */
#include "driver/element_tables.hpp"

#include <gtest/gtest.h>

namespace hifus {
namespace {

TEST(ElementTables, SymbolsAreTwoCharactersWithOneLetterSymbolsPadded) {
    EXPECT_EQ(elementSymbol(1), "H ");
    EXPECT_EQ(elementSymbol(8), "O ");
    EXPECT_EQ(elementSymbol(82), "Pb");
    EXPECT_EQ(elementSymbol(92), "U ");
    const char* heaviest[] = {"Rf", "Db", "Sg", "Bh", "Hs", "Mt", "Ds"};
    // Indexing by Z - 104 maps Z = 104 to "Rf" and Z = 110 to "Ds".
    for (int Z = 104; Z <= 110; ++Z) EXPECT_EQ(elementSymbol(Z), heaviest[Z - 104]);
    // Covers every Z from 1 to kHeaviestElement, not only the samples above.
    for (int Z = 1; Z <= kHeaviestElement; ++Z) EXPECT_EQ(elementSymbol(Z).size(), 2u) << Z;
}

TEST(ElementTables, ReferenceMassNumbersAsListed) {
    const struct {
        int Z;
        int A;
    } cases[] = {{1, 1},   {8, 16},   {10, 21},  {17, 36},  {20, 41},  {53, 128},
                 {62, 147}, {82, 208}, {92, 238}, {101, 258}, {110, 269}};
    for (const auto& c : cases) EXPECT_EQ(referenceMassNumber(c.Z), c.A) << "Z = " << c.Z;
}

TEST(ElementTables, NoEntryOutsideOneTo110) {
    EXPECT_THROW(elementSymbol(0), std::out_of_range);
    EXPECT_THROW(referenceMassNumber(111), std::out_of_range);
}

}  // namespace
}  // namespace hifus
