/*
 * Tests for MassTable, the reader of a mass-excess table given as text or as a file. parse and
 * load are checked for list-directed records of four or five values and for exact error messages
 * naming the file, line and token. The tests also cover the limits on file size, line length and
 * value length, and how selectedMass picks column 4 or column 3. A local FNV-1a is the reference
 * for contentHash, so the hash is checked against its definition rather than against stored
 * digests.
 */
#include "masses/mass_table.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "test_support.hpp"

namespace hifus {
namespace {

using namespace std::string_literals;
using testing::StrEq;
using testing::ThrowsMessage;

using test::TempDir;
using test::writeFile;

// Records are compared field by field with exact equality. The size is asserted first, so a short
// table stops before indexing past its end.
void expectRecords(const MassTable& table, const std::vector<MassExcessRecord>& expected, const std::string& label) {
    ASSERT_EQ(table.records().size(), expected.size()) << label;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const MassExcessRecord& got = table.records()[i];
        EXPECT_EQ(got.A, expected[i].A) << label << " record " << i;
        EXPECT_EQ(got.Z, expected[i].Z) << label << " record " << i;
        EXPECT_EQ(got.secondChoice, expected[i].secondChoice) << label << " record " << i;
        EXPECT_EQ(got.firstChoice, expected[i].firstChoice) << label << " record " << i;
        EXPECT_EQ(got.uncertainty, expected[i].uncertainty) << label << " record " << i;
    }
}

// FNV-1a, 64 bit, spelled out from its definition: offset basis, then for
// each byte xor and multiply by the FNV prime.
std::string fnv1a(std::string_view bytes) {
    // The offset basis; the empty-input test below expects exactly this value as text.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        // Each char is widened as unsigned, so bytes above 0x7f mix in as 128 to 255 and are not
        // sign-extended to a full 64-bit pattern.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    char text[17];
    // Zero-padding to 16 digits keeps every hash the same length; the 17th char is the terminator.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

TEST(MassTableReader, ReadsRecordsListDirected) {
    const std::vector<MassExcessRecord> two = {{16, 8, -4.8, -4.7, {}}, {208, 82, -20.0, 0.0, {}}};
    const struct {
        const char* label;
        const char* text;
    } cases[] = {
        {"one record a line", "16 8 -4.8 -4.7\n208 82 -20.0 0\n"},
        {"commas and tabs", "16,8,-4.8,-4.7\n208,\t82 , -2.0e1,0.\n"},
        {"CRLF line ends", "16 8 -4.8 -4.7\r\n208 82 -20.0 0\r\n"},
        {"last line without line end", "16 8 -4.8 -4.7\n208 82 -20.0 0"},
        {"record continued on the next lines", "16 8\n-4.8\n-4.7\n208 82 -20.0\n 0\n"},
        {"an empty fifth value is no uncertainty", "16 8 -4.8 -4.7 ,,\n208 82 -20.0 0,,\n"},
        {"trailing comma", "16, 8, -4.8, -4.7,\n208, 82, -20.0, 0,\n"},
        {"blank lines after the last record end the table", "16 8 -4.8 -4.7\n208 82 -20.0 0\n\n   \n\t\r\n"},
        {"blank lines between records are skipped", "16 8 -4.8 -4.7\n\n208 82 -20.0 0\n"},
    };
    // Every spelling above must give the same two records, so the separators, line ends and
    // continuation lines change no value.
    for (const auto& c : cases) expectRecords(MassTable::parse(c.text, "t.dat"), two, c.label);

    // No text and only white space both give an empty table, not an error.
    expectRecords(MassTable::parse("", "t.dat"), {}, "empty text");
    expectRecords(MassTable::parse("\n \n", "t.dat"), {}, "only white space");
}

// The bytes arrive in chunks of 64 KiB: a CR LF split between two of them is
// still a line end, a lone CR at a chunk's end still an error.
TEST(MassTableReader, CarriageReturnAtTheEndOfAChunk) {
    const std::string record = "16 8 -4.8 -4.7";
    // 65535 - 14 = 65521 newlines, then the 14 record bytes fill indices up to 65534. The CR falls
    // at 65535, the last byte of a 64 KiB chunk, and the LF falls at 65536, the first byte of the
    // next.
    const std::string lead(65535 - record.size(), '\n');  // the CR is byte 65535, the chunk's last
    expectRecords(MassTable::parse(lead + record + "\r\n208 82 -20.0 0\n", "t.dat"),
                  {{16, 8, -4.8, -4.7, {}}, {208, 82, -20.0, 0.0, {}}}, "CR LF across chunks");
    // The same CR with a digit after it must still be refused, though the check of what follows it
    // has to wait for the next chunk.
    EXPECT_THROW(MassTable::parse(lead + record + "\r208 82 -20.0 0\n", "t.dat"), MassTableError);
}

TEST(MassTableReader, AFifthValueOnTheLineOfTheFourthIsItsUncertainty) {
    const std::vector<MassExcessRecord> mixed = {{16, 8, -4.8, -4.7, 0.25}, {208, 82, -20.0, 0.0, {}}};
    const struct {
        const char* label;
        const char* text;
    } cases[] = {
        {"five columns, then four", "16 8 -4.8 -4.7 0.25\n208 82 -20.0 0\n"},
        {"commas and a trailing comma", "16,8,-4.8,-4.7,0.25,\n208,82,-20.0,0,\n"},
        {"a record continued: the fifth on the line of the fourth", "16 8\n-4.8 -4.7 0.25\n208 82 -20.0\n0\n"},
        {"last line without line end", "16 8 -4.8 -4.7 0.25\n208 82 -20.0 0"},
    };
    for (const auto& c : cases) expectRecords(MassTable::parse(c.text, "t.dat"), mixed, c.label);
    // An uncertainty of 0 is kept as a value, not taken as absent.
    expectRecords(MassTable::parse("12 6 0 0 0\n", "t.dat"), {{12, 6, 0.0, 0.0, 0.0}}, "an uncertainty of 0");
}

TEST(MassTableReader, SelectedMassSaysWhereItComesFrom) {
    const MassTable table = MassTable::parse(
        "16 8 -4.8 -4.7 0.001\n"  // evaluated, with its uncertainty
        "12 6 0 0 0\n"            // 12C: 0 in both columns is the evaluation's
        "296 116 189.5 0\n"       // model only
        "208 82 -20.0 -21.7\n"    // evaluated, four columns
        "40 20 -34.0 0 0.5\n",    // column 4 is 0, so column 3's model value; its uncertainty is not the model's
        "t.dat");
    const struct {
        double A, Z;
        double excess;
        MassSource source;
        std::optional<double> uncertainty;
    } cases[] = {
        {16, 8, -4.7, MassSource::Evaluated, 0.001}, {12, 6, 0.0, MassSource::Evaluated, 0.0},
        {296, 116, 189.5, MassSource::Model, {}},    {208, 82, -21.7, MassSource::Evaluated, {}},
        {40, 20, -34.0, MassSource::Model, {}},
    };
    // Column 4, when nonzero, is chosen as evaluated. When it is 0, column 3 is chosen as model,
    // with no uncertainty even if a fifth value was given. 12C, with 0 in both columns, stays
    // evaluated.
    for (const auto& c : cases) {
        const std::optional<SelectedMass> got = table.selectedMass(c.A, c.Z);
        ASSERT_TRUE(got.has_value()) << c.A;
        EXPECT_EQ(got->excess, c.excess) << c.A;
        // massExcess must agree with selectedMass on every nuclide present.
        EXPECT_EQ(got->excess, table.massExcess(c.A, c.Z)) << c.A;
        EXPECT_EQ(got->source, c.source) << c.A;
        EXPECT_EQ(got->uncertainty, c.uncertainty) << c.A;
    }
    // A nuclide missing from the table gives no value rather than 0.
    EXPECT_FALSE(table.selectedMass(4, 2).has_value());
}

TEST(MassTableReader, ContentHashIsFnv1aOfTheBytes) {
    // The FNV offset basis: the hash of no bytes.
    EXPECT_EQ(MassTable::parse("", "t.dat").contentHash(), "cbf29ce484222325");
    const std::string text = "16 8 -4.8 -4.7 0.25\n208 82 -20.0 0\n";
    EXPECT_EQ(MassTable::parse(text, "t.dat").contentHash(), fnv1a(text));
    // Bytes that change no value still make another table.
    EXPECT_NE(MassTable::parse(text + "\n", "t.dat").contentHash(), fnv1a(text));

    TempDir dir;
    writeFile(dir.path() / "t.dat", text);
    EXPECT_EQ(MassTable::load(dir.path() / "t.dat").contentHash(), fnv1a(text)) << "read from disk";
    // A missing file has no bytes and gets an empty hash text, which differs from an empty file's
    // offset basis.
    EXPECT_EQ(MassTable::load(dir.path() / "absent.dat").contentHash(), "") << "a missing table";
}

TEST(MassTableReader, MalformedTableNamesFileLineAndToken) {
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"16 8 -4.8 -4.7\n208 82 abc 0\n", "t.dat, line 2: 'abc' is not a number"},
        {"16 8 -4.8 -4.7\r\n208 82 -20.0 1.0x\r\n", "t.dat, line 2: '1.0x' is not a number"},
        {"16 8 -4.8 -4.7\n208 82\n", "t.dat, line 2: the table ends inside a record: '82' is value 2 of 4"},
        {"16 8 -4.8 -4.7\n208 82\n-20.0\n\n\n",
         "t.dat, line 3: the table ends inside a record: '-20.0' is value 3 of 4"},
        {"16 8 -4.8\n", "t.dat, line 1: the table ends inside a record: '-4.8' is value 3 of 4"},
        {"16 8 -4.8 -4.7\n208,82,,0\n",
         "t.dat, line 2: empty value (two commas with nothing between) where value 3 of a record is expected"},
        {",16 8 -4.8 -4.7\n",
         "t.dat, line 1: empty value (two commas with nothing between) where value 1 of a record is expected"},
        // A mass excess that is not finite would turn every Q-value into NaN.
        {"16 8 -4.8 -4.7\n208 82 0 nan\n", "t.dat, line 2: 'nan' is not a finite number"},
        {"16 8 -4.8 -4.7\n208 82 -Infinity 0\n", "t.dat, line 2: '-Infinity' is not a finite number"},
        {"16 8 -4.8 1e999\n", "t.dat, line 1: '1e999' is not a finite number"},
        // The fifth column, the uncertainty of the fourth.
        {"16 8 -4.8 -4.7 0.1\n208 82 -20.0 -21.7 1.2e-3x\n", "t.dat, line 2: uncertainty '1.2e-3x' is not a number"},
        {"16 8\n-4.8 -4.7 Oxygen\n", "t.dat, line 2: uncertainty 'Oxygen' is not a number"},
        {"16 8 -4.8 -4.7 inf\n", "t.dat, line 1: uncertainty 'inf' is not a finite number"},
        {"16 8 -4.8 -4.7 -0.1\n", "t.dat, line 1: uncertainty '-0.1' is negative"},
        // A sixth value: a record the next one ran into, or a column too many.
        {"16 8 -4.8 -4.7 0.1 99\n", "t.dat, line 1: '99' follows the 5 values a record may have (A, Z, two mass "
                                     "excesses, an uncertainty)"},
        {"16 8 -4.8 -4.7 2.5e-1 Oxygen\n", "t.dat, line 1: 'Oxygen' follows the 5 values a record may have (A, Z, "
                                           "two mass excesses, an uncertainty)"},
        {"16 8 -4.8 -4.7 ,, 7\n", "t.dat, line 1: '7' follows the 5 values a record may have (A, Z, two mass "
                                  "excesses, an uncertainty)"},
        // A lone carriage return joins two records; the reader would see one
        // record of eight numbers.
        {"16 8 -4.8 -4.7\r208 82 -20.0 0\n", "t.dat, line 1: a carriage return without a line feed after it would "
                                              "join two lines into one record; a table has LF or CR LF line ends"},
        {"16 8 -4.8 -4.7\r\n1 1 7.3 7.3\r\n\r208 82 -20.0 0\n",
         "t.dat, line 3: a carriage return without a line feed after it would join two lines into one record; a "
         "table has LF or CR LF line ends"},
        // Bytes that would cut a message short or drive the terminal are escaped.
        {"16 8 -4.8 -4.7\n208 82 \x1b[2J\0 0\n"s, "t.dat, line 2: '\\x1b[2J\\x00' is not a number"},
    };
    // StrEq demands the whole message. In the case with trailing blank lines, the line reported is
    // 3, where the last value stood, not the line where the text ends.
    for (const auto& c : cases) {
        EXPECT_THAT([&] { MassTable::parse(c.text, "t.dat"); }, ThrowsMessage<MassTableError>(StrEq(c.message)))
            << c.text;
    }
}

TEST(MassTableReader, MissingFileGivesAnEmptyTableAndCreatesNothing) {
    TempDir dir;
    const MassTable table = MassTable::load(dir.path() / "Mexcess95.dat");
    EXPECT_TRUE(table.missing());
    EXPECT_TRUE(table.records().empty());
    EXPECT_FALSE(table.massExcess(16, 8).has_value());
    // Loading a missing table must not create the file.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Mexcess95.dat"));
}

TEST(MassTableReader, LoadsFromDiskUnderItsOwnName) {
    TempDir dir;
    writeFile(dir.path() / "Mexcess95.dat", "16 8 -4.8 -4.7\n208 82 bad 0\n");
    // The path is given with a "." component, but the message names the file without it.
    EXPECT_THAT([&] { MassTable::load(dir.path() / "." / "Mexcess95.dat"); },
                ThrowsMessage<MassTableError>(
                    StrEq((dir.path() / "Mexcess95.dat").string() + ", line 2: 'bad' is not a number")));

    writeFile(dir.path() / "Mexcess95.dat", "16 8 -4.8 -4.7\n");
    const MassTable table = MassTable::load(dir.path() / "Mexcess95.dat");
    EXPECT_FALSE(table.missing());
    EXPECT_EQ(table.records().size(), 1u);

    writeFile(dir.path() / "empty.dat", "");
    // An empty file exists, so it is not missing, though it holds no records.
    EXPECT_FALSE(MassTable::load(dir.path() / "empty.dat").missing()) << "an empty file exists";
}

// Anything but a regular file of sensible size is refused before a byte is
// read: a FIFO would wait for a writer, a device never ends.
TEST(MassTableReader, OnlyARegularFileOfSensibleSizeIsRead) {
    TempDir dir;
    const std::filesystem::path table = dir.path() / "Mexcess95.dat";
    const std::string name = table.string();
    const struct {
        const char* label;
        void (*make)(const std::filesystem::path&);
        std::string message;
    } cases[] = {
        {"directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
         "it is a directory, not a regular file"},
        {"FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "it is a FIFO, not a regular file"},
        {"endless device", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "it is a character device, not a regular file"},
        {"one byte over 64 MiB (sparse)",
         [](const std::filesystem::path& p) {
             // resize_file makes a sparse file one byte over the limit without writing 64 MiB.
             writeFile(p, "");
             std::filesystem::resize_file(p, MassTable::kMaxFileBytes + 1);
         },
         "it is larger than 64 MiB, the most a mass table may hold"},
    };
    for (const auto& c : cases) {
        // Each case starts from a clear path; the directory, FIFO or link left by the one before
        // would make create_directory, mkfifo or create_symlink fail.
        std::filesystem::remove_all(table);
        c.make(table);
        EXPECT_THAT([&] { MassTable::load(table); },
                    ThrowsMessage<MassTableError>(StrEq("cannot read " + name + ": " + c.message)))
            << c.label;
    }
}

TEST(MassTableReader, ValuesAndLinesBeyondTheLimitsNameTheLine) {
    // 10 MiB of digits is also longer than a line may be. The message still names the value, so
    // the value limit is checked before the line limit. Only its first 40 characters are quoted,
    // followed by "...".
    const std::string longValue(10 * 1024 * 1024, '7');
    // 65537 spaces, one more than the 65536 a line may hold.
    const std::string blanks(64 * 1024 + 1, ' ');
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"16 8 -4.8 -4.7\n208 82 " + longValue + " 0\n",
         "t.dat, line 2: a value longer than 1024 characters: '" + std::string(40, '7') + "...'"},
        {"16 8 -4.8 -4.7\n" + blanks + "\n", "t.dat, line 2: the line is longer than 65536 characters"},
        // Ignored text after a record's fourth value is bounded too.
        {"16 8 -4.8 -4.7" + blanks + "x\n", "t.dat, line 1: the line is longer than 65536 characters"},
    };
    for (const auto& c : cases) {
        EXPECT_THAT([&] { MassTable::parse(c.text, "t.dat"); }, ThrowsMessage<MassTableError>(StrEq(c.message)))
            << c.message;
    }
    // "-4." and 1021 zeros make exactly 1024 characters, the longest value accepted.
    const std::string longest = "16 8 -4.8 -4." + std::string(1021, '0') + "\n";
    EXPECT_EQ(MassTable::parse(longest, "t.dat").records().size(), 1u) << "a value of 1024 characters is fine";
}

}  // namespace
}  // namespace hifus
