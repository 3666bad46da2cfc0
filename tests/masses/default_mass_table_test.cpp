// The bundled tables, data/Mexcess95.dat and data/ame2020.dat, and the script
// that makes them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "masses/bundled_tables.hpp"
#include "masses/fusion_q_value.hpp"
#include "masses/mass_table.hpp"
#include "test_support.hpp"
#include "warning_lines.hpp"

namespace hifus {
namespace {

// Both loaders read the committed files in the source tree, so these tests check the same data the
// program ships with.
MassTable defaultTable() { return MassTable::load(test::sourceDir() / "data" / "Mexcess95.dat"); }
MassTable ame2020Table() { return MassTable::load(test::sourceDir() / "data" / "ame2020.dat"); }

// Holds one nuclide's values after conversion from keV; estimated is set only when the excess
// field held a '#'.
struct RawMass {
    double excess = 0.0;       // MeV
    double uncertainty = 0.0;  // MeV
    bool estimated = false;
};

// The 2020 evaluation's file read here on its own, not through the script that
// makes the table: data lines follow the units line; Z, A, the mass excess
// and its uncertainty (keV) stand at the columns of the file's Fortran format,
// a '#' in place of the decimal point marking an estimate.
std::map<std::pair<int, int>, RawMass> rawAme2020() {
    std::ifstream in(test::sourceDir() / "data" / "ame2020" / "mass.mas20.txt");
    std::map<std::pair<int, int>, RawMass> masses;
    std::string line;
    // Stays false until the units line containing "(micro-u)" has been read, so every header line
    // above it is skipped.
    bool data = false;
    // The field is taken by value so its '#' can be replaced in the copy before stod; a field
    // reading -4737.002 keV gives -4.737002 MeV.
    auto keV = [](std::string field, bool& estimated) {
        for (char& c : field) {
            if (c == '#') {
                c = '.';
                estimated = true;
            }
        }
        return std::stod(field) / 1000.0;
    };
    while (std::getline(in, line)) {
        if (!data) {
            data = line.find("(micro-u)") != std::string::npos;
            continue;
        }
        // All-blank lines are skipped, because substr and stoi on them would throw or misread.
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        RawMass mass;
        mass.excess = keV(line.substr(28, 14), mass.estimated);
        bool ignored = false;
        // The uncertainty's own '#' flag goes into a throwaway, so only the excess decides whether
        // a mass counts as estimated.
        mass.uncertainty = keV(line.substr(42, 12), ignored);
        // The key is (Z, A), with Z read from columns 9 to 13 and A from 14 to 18; a later line
        // with the same key overwrites the earlier one.
        masses[{std::stoi(line.substr(9, 5)), std::stoi(line.substr(14, 5))}] = mass;
    }
    return masses;
}

TEST(DefaultMassTable, QOfOxygenOnLeadIsTheEvaluationsMassBalance) {
    // Atomic masses (u) of the 1995 evaluation as the table's source lists them.
    constexpr double kOxygen16 = 15.9949146221;
    constexpr double kLead208 = 207.976636;
    constexpr double kThorium224 = 224.021459;
    constexpr double kMeVPerU = 931.494;
    // Mass excess is atomic mass minus A. The nucleon counts cancel because 16 + 208 = 224, so the
    // balance of the three excesses times MeV per u is Q.
    const double expected = ((kOxygen16 - 16) + (kLead208 - 208) - (kThorium224 - 224)) * kMeVPerU;

    const MassTable table = defaultTable();
    // A missing file would make every excess count as zero, so the test stops here before
    // comparing Q values.
    ASSERT_FALSE(table.missing());
    std::vector<Warning> warnings;
    MassLookup lookup(table, warnings);
    const double Q = fusionQValue(lookup, 16, 8, 208, 82).Q;

    EXPECT_NEAR(Q, expected, 1e-3);
    // This fixed figure catches a change that would shift the table and the expected formula
    // together.
    EXPECT_NEAR(Q, -46.489, 1e-3);
    EXPECT_EQ(test::warningLines(warnings), "");
}

TEST(DefaultMassTable, SuperheavyCompoundNucleiGetModelValues) {
    const MassTable table = defaultTable();
    const struct {
        const char* label;
        double Aa, Za, Ab, Zb;
    } systems[] = {
        {"48Ca + 248Cm -> 296Lv", 48, 20, 248, 96},
        {"41Ca + 247Cm -> 288Lv", 41, 20, 247, 96},
        {"48Ca + 249Cf -> 297Og", 48, 20, 249, 98},
        {"41Ca + 251Cf -> 292Og", 41, 20, 251, 98},
    };
    // Each system gets a fresh warnings list and lookup, so any warning is tied to its own label.
    for (const auto& s : systems) {
        std::vector<Warning> warnings;
        MassLookup lookup(table, warnings);
        const double Q = fusionQValue(lookup, s.Aa, s.Za, s.Ab, s.Zb).Q;
        EXPECT_EQ(test::warningLines(warnings), "") << s.label;
        // Hot fusion of these systems costs some 150 to 175 MeV.
        EXPECT_GT(Q, -185.0) << s.label;
        EXPECT_LT(Q, -140.0) << s.label;
    }
}

TEST(Ame2020Table, QValuesAreTheEvaluationsMassBalance) {
    const auto raw = rawAme2020();
    // The count guards the column slicing and the units-line detection: a shifted column or a
    // missed header changes it.
    ASSERT_EQ(raw.size(), 3558u) << "the file's data lines";
    const MassTable table = ame2020Table();
    ASSERT_FALSE(table.missing());
    // This is the uncertainty expected when the compound nucleus comes from the model column
    // instead of the evaluation.
    const double rms = bundledTable("ame2020")->modelRms;

    const struct {
        const char* label;
        int Aa, Za, Ab, Zb;
    } reactions[] = {
        {"1H + 2H -> 3He", 1, 1, 2, 1},
        {"2H + 2H -> 4He", 2, 1, 2, 1},
        {"4He + 4He -> 8Be", 4, 2, 4, 2},
        {"6Li + 6Li -> 12C, whose excess is 0", 6, 3, 6, 3},
        {"12C + 12C -> 24Mg", 12, 6, 12, 6},
        {"16O + 16O -> 32S", 16, 8, 16, 8},
        {"28Si + 28Si -> 56Ni", 28, 14, 28, 14},
        {"32S + 58Ni -> 90Ru", 32, 16, 58, 28},
        {"40Ca + 40Ca -> 80Zr", 40, 20, 40, 20},
        {"36S + 64Ni -> 100Ru", 36, 16, 64, 28},
        {"58Ni + 64Ni -> 122Ba", 58, 28, 64, 28},
        {"16O + 144Sm -> 160Er", 16, 8, 144, 62},
        {"16O + 208Pb -> 224Th", 16, 8, 208, 82},
        {"48Ca + 208Pb -> 256No", 48, 20, 208, 82},
        {"50Ti + 208Pb -> 258Rf", 50, 22, 208, 82},
        {"54Cr + 208Pb -> 262Sg", 54, 24, 208, 82},
        {"70Zn + 208Pb -> 278Cn, estimated", 70, 30, 208, 82},
        {"86Kr + 208Pb -> 294Og, estimated", 86, 36, 208, 82},
        {"48Ca + 243Am -> 291Mc, estimated", 48, 20, 243, 95},
        {"48Ca + 244Pu -> 292Fl, model only", 48, 20, 244, 94},
        {"48Ca + 248Cm -> 296Lv, model only", 48, 20, 248, 96},
        {"48Ca + 249Bk -> 297Ts, model only", 48, 20, 249, 97},
        {"48Ca + 249Cf -> 297Og, model only", 48, 20, 249, 98},
        {"50Ti + 249Bk -> 299(119), model only", 50, 22, 249, 97},
        {"54Cr + 248Cm -> 302(120), model only", 54, 24, 248, 96},
    };
    int modelOnly = 0;
    for (const auto& r : reactions) {
        // at throws and fails the test if a projectile or target is absent from the file; only the
        // compound nucleus may be absent.
        const RawMass& a = raw.at({r.Za, r.Aa});
        const RawMass& b = raw.at({r.Zb, r.Ab});
        // The compound key sums Z and A, so 16O + 208Pb looks up (90, 224).
        const auto compound = raw.find({r.Za + r.Zb, r.Aa + r.Ab});
        double MC = 0.0;
        double uC = rms;
        QUncertaintySource source = QUncertaintySource::Model;
        if (compound != raw.end()) {
            MC = compound->second.excess;
            uC = compound->second.uncertainty;
            source = QUncertaintySource::Evaluated;
        } else {
            // Beyond the evaluation: the table's model column (Duflo-Zuker,
            // checked against tools/duflo_zuker.py by mass_model_test.py).
            ++modelOnly;
            const std::optional<SelectedMass> model = table.selectedMass(r.Aa + r.Ab, r.Za + r.Zb);
            ASSERT_TRUE(model.has_value()) << r.label;
            ASSERT_EQ(model->source, MassSource::Model) << r.label;
            MC = model->excess;
        }
        // A nuclide used twice is one mass counted twice, so its error adds linearly: (2u)² = 4u²,
        // not 2u².
        const bool same = r.Aa == r.Ab && r.Za == r.Zb;
        const double uab2 = same ? 4 * a.uncertainty * a.uncertainty
                                 : a.uncertainty * a.uncertainty + b.uncertainty * b.uncertainty;

        std::vector<Warning> warnings;
        MassLookup lookup(table, warnings);
        const QValue Q = fusionQValue(lookup, r.Aa, r.Za, r.Ab, r.Zb);
        // The tolerance of 1e-6 MeV is the 1 eV named in the message.
        EXPECT_NEAR(Q.Q, a.excess + b.excess - MC, 1e-6) << r.label << ": to 1 eV";
        EXPECT_NEAR(Q.Uncertainty, std::sqrt(uab2 + uC * uC), 1e-9) << r.label;
        EXPECT_EQ(Q.UncertaintySource, source) << r.label;
        EXPECT_EQ(test::warningLines(warnings), "") << r.label;
    }
    // Six labels say "model only", so exactly those compound nuclei must be missing from the
    // evaluation's file.
    EXPECT_EQ(modelOnly, 6);
}

TEST(Ame2020Table, OxygenOnLeadFromThePublishedMasses) {
    // AME2020 mass excesses (MeV): 16O -4.737002, 208Pb -21.748519 (+-0.001148),
    // 224Th 19.995581; Q = -4.737002 - 21.748519 - 19.995581 = -46.481102,
    // printed to four decimals as -46.4811.
    const MassTable table = ame2020Table();
    std::vector<Warning> warnings;
    MassLookup lookup(table, warnings);
    const QValue Q = fusionQValue(lookup, 16, 8, 208, 82);
    EXPECT_NEAR(Q.Q, -4.737002 - 21.748519 - 19.995581, 1e-6);
    char printed[32];
    // Four-decimal rounding turns -46.481102 into "-46.4811", the figure the program is expected
    // to print.
    std::snprintf(printed, sizeof printed, "%.4f", Q.Q);
    EXPECT_STREQ(printed, "-46.4811");
}

TEST(BundledTables, HashesAndModelRmsFollowTheCommittedFiles) {
    // The hashes are those of the committed files, the rms the script's
    // figure; a regenerated table needs both updated.
    const auto raw = rawAme2020();
    const MassTable table2020 = ame2020Table();
    // The recorded hashes must equal those of the committed files, so editing a table without
    // updating its bundled record fails here.
    EXPECT_EQ(table2020.contentHash(), bundledTable("ame2020")->contentHash);
    EXPECT_EQ(defaultTable().contentHash(), bundledTable("ame1995")->contentHash);
    // Exact equality holds because the figures are stored constants. A table that is not bundled,
    // such as own.dat, gets ame2020's figure.
    EXPECT_EQ(modelRms(defaultTable()), 0.515);
    EXPECT_EQ(modelRms(table2020), bundledTable("ame2020")->modelRms);
    EXPECT_EQ(modelRms(MassTable::parse("16 8 0 -4.737\n", "own.dat")), bundledTable("ame2020")->modelRms);

    // ame2020's figure: the model column against the measured (not '#')
    // masses of the file with A >= 16, computed here.
    std::map<std::pair<int, int>, double> modelColumn;
    for (const MassExcessRecord& record : table2020.records()) {
        // Keyed by (Z, A) like the raw map; emplace keeps the first record for any repeated key.
        modelColumn.emplace(std::pair{static_cast<int>(record.Z), static_cast<int>(record.A)}, record.secondChoice);
    }
    double sum = 0.0;
    int count = 0;
    for (const auto& [key, mass] : raw) {
        // Estimated masses and nuclides with A below 16 are left out of the rms.
        if (mass.estimated || key.second < 16) continue;
        const double deviation = modelColumn.at(key) - mass.excess;
        sum += deviation * deviation;
        ++count;
    }
    EXPECT_EQ(count, 2484);
    // The allowance of 0.0005 MeV is half a unit in the third decimal, so the recorded figure may
    // be this rms rounded to three places.
    EXPECT_NEAR(std::sqrt(sum / count), bundledTable("ame2020")->modelRms, 0.0005);
}

TEST(BundledTables, OneModelCompoundNucleusGivesTheTablesRms) {
    // 48Ca + 248Cm -> 296Lv, beyond both evaluations. In the 1995 table the
    // two evaluated masses carry no uncertainty: the model's rms alone.
    std::vector<Warning> warnings;
    const MassTable table1995 = defaultTable();
    MassLookup lookup(table1995, warnings);
    const QValue Q = fusionQValue(lookup, 48, 20, 248, 96);
    // Both evaluated masses carry zero uncertainty here, so sqrt(0 + 0 + 0.515²) equals 0.515
    // exactly.
    EXPECT_EQ(Q.Uncertainty, 0.515);
    EXPECT_EQ(Q.UncertaintySource, QUncertaintySource::Model);
    // Evaluated masses alone: no uncertainty in that table.
    EXPECT_EQ(fusionQValue(lookup, 16, 8, 208, 82).UncertaintySource, QUncertaintySource::None);
}

TEST(DefaultMassTable, IsWhatTheScriptMakes) {
    // std::system returns non-zero when the interpreter or the periodictable module is
    // unavailable; the test is then skipped instead of failed.
    if (std::system("/usr/bin/python3 -c 'import periodictable' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "Debian's python3-periodictable is not installed";
    }
    test::TempDir scratch;
    // Runs the script's check from the source directory and sends all output to a scratch log;
    // that log is printed only if the exit status is non-zero.
    const std::string command = "cd '" + test::sourceDir().string() +
                                "' && /usr/bin/python3 tools/make_mass_table.py --check > '" +
                                (scratch.path() / "log").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << test::readFile(scratch.path() / "log");
}

}  // namespace
}  // namespace hifus
