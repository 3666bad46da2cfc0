// hifus-scan --cc: one row per reaction and energy, the same numbers as
// hifus-cc's run of each reaction, through the scan's shards, merge and resume.
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "scan_test_support.hpp"

namespace hifus {
namespace {

// Two reactions with a line that is none between them: 9 channels each (the
// 2+ and 3- of both nuclei), two energies, a second or so in all.
constexpr const char* kReactions = "16O+144Sm\nfoo\n# a comment\n16O 208Pb\n";
const std::vector<std::string> kCc = {"--cc", "--energies", "62,66", "--potential", "aw"};

std::vector<std::string> withCc(std::vector<std::string> args) {
    args.insert(args.begin(), kCc.begin(), kCc.end());
    return args;
}

// hifus-cc's --json of one reaction alone, run in `dir`.
std::string ccJson(const std::filesystem::path& dir, const std::string& reaction) {
    const std::string command = "cd '" + dir.string() + "' && " HIFUS_CC_BINARY " " + reaction +
                                " --energies 62,66 --potential aw --json >cc.json 2>cc.err";
    EXPECT_EQ(std::system(command.c_str()), 0) << test::readFile(dir / "cc.err");
    return test::readFile(dir / "cc.json");
}

// The number at `key` after `section` in hifus-cc's JSON; element `index` of
// an array.
double jsonNumber(const std::string& json, const std::string& section, const std::string& key, int index = 0) {
    std::size_t at = json.find("\"" + section + "\"");
    at = json.find("\"" + key + "\": ", at);
    EXPECT_NE(at, std::string::npos) << section << " " << key;
    at += key.size() + 4;
    if (json[at] == '[') ++at;
    for (int i = 0; i < index; ++i) at = json.find(", ", at) + 2;
    return std::stod(json.substr(at));
}

// The identity: each row holds exactly the numbers of hifus-cc REACTION
// --energies 62,66 (compared as doubles, both written as the shortest text
// that reads back); the line that is no reaction is an error row with its
// line number and message, the other rows are all there, and the exit code
// is 1, as for hifus-scan's own rows.
TEST(CcScan, RowsAreTheRunsOfHifusCc) {
    const test::TempDir dir;
    test::copyMassTable(dir.path());
    test::writeFile(dir.path() / "r.txt", kReactions);
    const test::ProcessResult scan = test::runScanBinary(dir.path(), withCc({"r.txt"}));
    EXPECT_EQ(scan.exitCode, 1) << scan.err;
    EXPECT_THAT(scan.err, testing::HasSubstr("1 of 3 rows have status error"));
    const std::vector<std::string> lines = test::splitLines(scan.out);
    ASSERT_EQ(lines.size(), 6u) << scan.out;
    const std::vector<std::string> header = test::fields(lines[0]);
    auto column = [&](const std::string& name) {
        for (std::size_t i = 0; i < header.size(); ++i)
            if (header[i] == name) return i;
        ADD_FAILURE() << "no column " << name;
        return std::size_t{0};
    };
    const std::vector<std::string> bad = test::fields(lines[3]);
    EXPECT_EQ(bad[0], "2");
    EXPECT_EQ(bad[column("status")], "error");
    EXPECT_THAT(bad[column("error")], testing::HasSubstr("foo"));
    const struct {
        const char* reaction;
        const char* line;
        std::size_t first;  // its first row
    } reactions[] = {{"16O+144Sm", "1", 1}, {"16O+208Pb", "4", 4}};
    for (const auto& r : reactions) {
        const std::string json = ccJson(dir.path(), r.reaction);
        for (int e = 0; e < 2; ++e) {
            const std::vector<std::string> row = test::fields(lines[r.first + static_cast<std::size_t>(e)]);
            SCOPED_TRACE(lines[r.first + static_cast<std::size_t>(e)]);
            ASSERT_EQ(row.size(), header.size());
            EXPECT_EQ(row[0], r.line);
            EXPECT_EQ(row[column("reaction")], r.reaction);
            EXPECT_EQ(row[column("status")], "ok");
            EXPECT_EQ(row[column("potential")], "aw");
            EXPECT_EQ(std::stoi(row[column("channels")]), static_cast<int>(jsonNumber(json, "reaction", "channels")));
            const struct {
                const char* column;
                const char* section;
                const char* key;
                bool array;
            } values[] = {
                {"E_cm_MeV", "energies_default", "E", true},
                {"sigma_fus_mb", "energies_default", "sigma_fus", true},
                {"sigma_bare_mb", "energies_default", "sigma_bare", true},
                {"mean_l_hbar", "energies_default", "mean_l", true},
                {"B_bare_MeV", "bare_barrier", "B", false},
                {"R_bare_fm", "bare_barrier", "R", false},
                {"hbar_omega_bare_MeV", "bare_barrier", "hbar_omega", false},
                {"V0_MeV", "potential", "V0", false},
                {"r0_fm", "potential", "r0", false},
                {"a_fm", "potential", "a", false},
            };
            for (const auto& v : values) {
                EXPECT_EQ(std::stod(row[column(v.column)]), jsonNumber(json, v.section, v.key, v.array ? e : 0))
                    << v.column;
            }
        }
    }
}

// Shards merged give the whole scan to the byte (a reaction's rows stay
// together), and a scan cut off inside a reaction's rows resumes to the
// whole: that reaction is computed again.
TEST(CcScan, ShardsMergeAndAResumeGiveTheWhole) {
    const test::TempDir dir;
    test::copyMassTable(dir.path());
    test::writeFile(dir.path() / "r.txt", kReactions);
    const std::string whole = test::runScanBinary(dir.path(), withCc({"r.txt"})).out;
    for (const char* shard : {"0/2", "1/2"}) {
        const test::ProcessResult part =
            test::runScanBinary(dir.path(), withCc({"--shard", shard, "-o", std::string("p") + shard[0] + ".csv", "r.txt"}));
        EXPECT_LE(part.exitCode, 1) << part.err;
    }
    const test::ProcessResult merged = test::runScanBinary(dir.path(), {"--merge", "-o", "m.csv", "p1.csv", "p0.csv"});
    EXPECT_EQ(merged.exitCode, 1) << merged.err;
    EXPECT_EQ(test::readFile(dir.path() / "m.csv"), whole);

    // The header, the first reaction's rows, the error row and the first row
    // of the last reaction.
    const std::vector<std::string> lines = test::splitLines(whole);
    test::writeFile(dir.path() / "cut.csv", lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\n" +
                                                lines[4] + "\n");
    const test::ProcessResult resumed = test::runScanBinary(dir.path(), withCc({"--resume", "-o", "cut.csv", "r.txt"}));
    EXPECT_EQ(resumed.exitCode, 1) << resumed.err;
    EXPECT_EQ(test::readFile(dir.path() / "cut.csv"), whole);
}

// Options that do not go together are refused before anything runs.
TEST(CcScan, RefusesWhatDoesNotFit) {
    const test::TempDir dir;
    test::writeFile(dir.path() / "r.txt", kReactions);
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--potential", "aw", "r.txt"}, "--potential goes with --cc"},
        {{"--cc", "--potential", "nosuch", "r.txt"}, "--potential nosuch: no such potential"},
        {{"--cc", "--energies", "60,-1", "r.txt"}, "is not a positive energy"},
        {{"--cc", "--lab", "r.txt"}, "--lab reads the energies of --energies"},
    };
    for (const auto& c : cases) {
        const test::ProcessResult run = test::runScanBinary(dir.path(), c.args);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_THAT(run.err, testing::HasSubstr(c.message));
    }
}

}  // namespace
}  // namespace hifus
