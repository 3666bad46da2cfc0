// Shards of a scan merged back must give the whole scan, byte for byte, and a
// merge of parts that do not make one whole must be refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan_test_support.hpp"

namespace hifus {
namespace {

// The fixture writes 23 sample reactions and keeps the output of the unsharded scan as the whole
// that every merge must rebuild.
class ShardMerge : public testing::Test {
protected:
    void SetUp() override {
        test::copyMassTable(dir.path());
        test::writeFile(dir.path() / "reactions.txt", test::sampleReactions(23));
        whole = test::runScanBinary(dir.path(), {"reactions.txt"}).out;
        // 24 lines are the header plus one row for each of the 23 reactions; the comment and the
        // blank line give no rows.
        ASSERT_EQ(test::splitLines(whole).size(), 24u);
    }

    // Parts p0.csv ... of `n` shards of `input`, named with `prefix`.
    std::vector<std::string> shards(int n, const std::string& input = "reactions.txt",
                                    const std::string& prefix = "p") {
        std::vector<std::string> parts;
        for (int i = 0; i < n; ++i) {
            const std::string part = prefix + std::to_string(i) + ".csv";
            // Each shard I/N writes its own share of the input into its own part file.
            const test::ProcessResult run = test::runScanBinary(
                dir.path(), {"--shard", std::to_string(i) + "/" + std::to_string(n), "-o", part, input});
            EXPECT_LE(run.exitCode, 1) << run.err;  // 1 for a share with the input's bad line
            parts.push_back(part);
        }
        return parts;
    }

    test::ProcessResult merge(const std::vector<std::string>& parts) {
        std::vector<std::string> args = {"--merge", "-o", "merged.csv"};
        args.insert(args.end(), parts.begin(), parts.end());
        return test::runScanBinary(dir.path(), args);
    }

    test::TempDir dir;
    std::string whole;
};

TEST_F(ShardMerge, MergedShardsEqualTheWholeScan) {
    for (const int n : {1, 3, 7}) {
        SCOPED_TRACE(n);
        std::vector<std::string> parts = shards(n);
        // With n = 1 the swap changes nothing; with more parts the first and last change places.
        std::swap(parts.front(), parts.back());  // the order of the parts on the command line does not matter
        const test::ProcessResult run = merge(parts);
        // Exit code 1 comes from the two "not a reaction" rows of the whole.
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(test::readFile(dir.path() / "merged.csv"), whole);
    }
}

// More shards than reactions: the empty shards are parts too.
TEST_F(ShardMerge, ShardsMayBeEmpty) {
    test::writeFile(dir.path() / "two.txt", "16O 208Pb\n12C 12C\n");
    // With two reactions spread over four shards, at least two shards get no reaction at all.
    const std::string two = test::runScanBinary(dir.path(), {"two.txt"}).out;
    std::vector<std::string> parts;
    for (int i = 0; i < 4; ++i) {
        std::string name = "e";
        name += std::to_string(i);
        parts.push_back(name + ".csv");
        // Every shard exits 0, even an empty one, since neither reaction is bad.
        EXPECT_EQ(test::runScanBinary(dir.path(), {"--shard", std::to_string(i) + "/4", "-o", parts.back(), "two.txt"})
                      .exitCode,
                  0);
    }
    // The merge of all four parts, empty ones included, must rebuild the two-row scan.
    EXPECT_EQ(merge(parts).exitCode, 0);
    EXPECT_EQ(test::readFile(dir.path() / "merged.csv"), two);
}

TEST_F(ShardMerge, MergeRefusesPartsThatAreNotOneWhole) {
    const std::vector<std::string> parts = shards(3);
    const std::string part1 = test::readFile(dir.path() / parts[1]);
    // rfind from size() - 2 skips the part's final newline and finds the one before it, so cut.csv
    // is p1.csv without its last row.
    test::writeFile(dir.path() / "cut.csv", part1.substr(0, part1.rfind('\n', part1.size() - 2) + 1));
    // 24 lines instead of 23 make a different input, so the q parts belong to another scan.
    test::writeFile(dir.path() / "other.txt", test::sampleReactions(24));
    const std::vector<std::string> other = shards(3, "other.txt", "q");

    struct Refusal {
        const char* name;
        std::vector<std::string> parts;
        std::string message;
    };
    // Each refusal gives the parts passed to --merge and the start of the message expected on
    // standard error.
    const Refusal refusals[] = {
        {"missing", {parts[0], parts[2]}, "part 1/3 is missing"},
        {"doubled", {parts[0], parts[1], parts[1], parts[2]}, "part 1/3 is given twice: p1.csv and p1.csv"},
        {"cut off", {parts[0], "cut.csv", parts[2]}, "cut.csv is cut off"},
        {"mixed", {parts[0], other[1], parts[2]}, "q1.csv and p0.csv are parts of different scans"},
        {"not a part", {parts[0], "reactions.txt", parts[2]}, "reactions.txt is cut off"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // The old merged.csv is removed first so that the check below sees only what this merge
        // wrote.
        std::filesystem::remove(dir.path() / "merged.csv");
        const test::ProcessResult run = merge(refusal.parts);
        EXPECT_EQ(run.exitCode, 2);
        // rfind(..., 0) == 0 is a prefix test: the message must open standard error.
        EXPECT_EQ(run.err.rfind("hifus-scan: " + refusal.message, 0), 0u) << run.err;
        EXPECT_EQ(test::splitLines(run.err).size(), 1u) << run.err;
        // A refused merge must not create an output file.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "merged.csv"));
    }
}

}  // namespace
}  // namespace hifus
