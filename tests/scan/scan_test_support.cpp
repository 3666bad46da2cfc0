/*
 * Small helpers for the scan tests: runScanBinary runs the hifus-scan binary through runBinary,
 * copyMassTable puts the bundled Mexcess95.dat in a folder, fields splits one CSV row with
 * csvFields, and sampleReactions builds a reaction list.
 */
#include "scan_test_support.hpp"

#include "format/csv_fields.hpp"

namespace hifus::test {

ProcessResult runScanBinary(const std::filesystem::path& workDir, const std::vector<std::string>& args,
                            const std::string& input) {
    return runBinary(HIFUS_SCAN_BINARY, workDir, input, args);
}

void copyMassTable(const std::filesystem::path& dir) {
    // overwrite_existing lets a folder that already holds a table get a fresh copy.
    std::filesystem::copy_file(sourceDir() / "data" / "Mexcess95.dat", dir / "Mexcess95.dat",
                               std::filesystem::copy_options::overwrite_existing);
}

std::vector<std::string> fields(const std::string& row) { return csvFields(row); }

}  // namespace hifus::test

namespace hifus::test {

// The lines repeat every ten, and the tenth is "not a reaction", so 30 lines give three error rows
// and 23 give two. The opening comment and blank line put reaction i on line i + 3.
std::string sampleReactions(int count) {
    const char* lines[] = {"16O 208Pb", "12 6 90 40", "4 2 58 28", "48Ca+238U", "28 14 144 62",
                           "p 27Al",    "86 36 197 79", "7 3 12 6", "64Ni 120Sn", "not a reaction"};
    std::string text = "# sample\n\n";
    for (int i = 0; i < count; ++i) text += std::string(lines[i % 10]) + "\n";
    return text;
}

}  // namespace hifus::test
