#include "model/chosen_energies.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/reaction_input.hpp"
#include "test_support.hpp"

namespace hifus {
namespace {

using testing::HasSubstr;
using testing::ThrowsMessage;

TEST(ChosenEnergies, RangesListsAndFiles) {
    // Each point is FROM + k*STEP: 55:75:1 gives the integers exactly.
    std::vector<double> expected;
    for (int e = 55; e <= 75; ++e) expected.push_back(e);
    EXPECT_EQ(parseEnergies("55:75:1"), expected);
    // 0.1 has no exact double; the last point is still 75 within rounding,
    // and the count is (75 - 55) / 0.1 + 1.
    const std::vector<double> fine = parseEnergies("55:75:0.1");
    ASSERT_EQ(fine.size(), 201u);
    EXPECT_DOUBLE_EQ(fine.back(), 75.0);
    EXPECT_EQ(fine[3], 55 + 3 * 0.1);
    EXPECT_EQ(parseEnergies("60.5,70, 80"), (std::vector<double>{60.5, 70, 80}));

    test::TempDir dir;
    test::writeFile(dir.path() / "E.txt", "\xEF\xBB\xBF# measured\n60.5 70\r\n80, 1e2 # last\n");
    const std::string file = (dir.path() / "E.txt").string(), folder = dir.path().string();
    EXPECT_EQ(parseEnergies(std::string("@").append(file)), (std::vector<double>{60.5, 70, 80, 100}));

    for (const auto& [spec, message] : std::vector<std::pair<std::string, std::string>>{
             {"55:75", "a range is FROM:TO:STEP"},
             {"55:75:-1", "'-1' is not a positive energy"},
             {"0,50", "'0' is not a positive energy"},
             {"inf", "'inf' is not a positive energy"},
             {"1:1000:0.001", "more than 100000 energies"},
             {"", "no energy given"},
             {std::string("@").append(folder), "is not a regular file"}}) {
        EXPECT_THAT([&] { parseEnergies(spec); }, ThrowsMessage<InputError>(HasSubstr(message))) << spec;
    }
}

// Against measured nuclear masses (CODATA 2018): the proton 938.27208816 MeV
// and the alpha particle 3727.3794066 MeV, from the atomic mass excesses of 1H
// and 4He (AME2020: 7.28897061 and 2.42491565 MeV). The difference is the
// electrons' binding, 13.6 eV and 79 eV, which the formula neglects.
TEST(ChosenEnergies, NuclearMassesFromAtomicMassExcesses) {
    EXPECT_NEAR(nuclearMass(1, 1, 7.28897061), 938.27208816, 2e-5);
    EXPECT_NEAR(nuclearMass(4, 2, 2.42491565), 3727.3794066, 1e-4);
}

}  // namespace
}  // namespace hifus
