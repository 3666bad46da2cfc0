#include "masses/mass_table.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "test_support.hpp"

namespace hifus {
namespace {

using namespace std::string_literals;
using testing::StrEq;
using testing::ThrowsMessage;

using test::TempDir;
using test::writeFile;

void expectRecords(const MassTable& table, const std::vector<MassExcessRecord>& expected, const std::string& label) {
    ASSERT_EQ(table.records().size(), expected.size()) << label;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const MassExcessRecord& got = table.records()[i];
        EXPECT_EQ(got.A, expected[i].A) << label << " record " << i;
        EXPECT_EQ(got.Z, expected[i].Z) << label << " record " << i;
        EXPECT_EQ(got.secondChoice, expected[i].secondChoice) << label << " record " << i;
        EXPECT_EQ(got.firstChoice, expected[i].firstChoice) << label << " record " << i;
    }
}

TEST(MassTableReader, ReadsRecordsListDirected) {
    const std::vector<MassExcessRecord> two = {{16, 8, -4.8, -4.7}, {208, 82, -20.0, 0.0}};
    const struct {
        const char* label;
        const char* text;
    } cases[] = {
        {"one record a line", "16 8 -4.8 -4.7\n208 82 -20.0 0\n"},
        {"commas and tabs", "16,8,-4.8,-4.7\n208,\t82 , -2.0e1,0.\n"},
        {"CRLF line ends", "16 8 -4.8 -4.7\r\n208 82 -20.0 0\r\n"},
        {"last line without line end", "16 8 -4.8 -4.7\n208 82 -20.0 0"},
        {"record continued on the next lines", "16 8\n-4.8\n-4.7\n208 82 -20.0\n 0\n"},
        {"values after the fourth ignored, numbers or not", "16 8 -4.8 -4.7 99 Oxygen\n208 82 -20.0 0 ,, x\n"},
        {"trailing comma", "16, 8, -4.8, -4.7,\n208, 82, -20.0, 0,\n"},
        {"blank lines after the last record end the table", "16 8 -4.8 -4.7\n208 82 -20.0 0\n\n   \n\t\r\n"},
        {"blank lines between records are skipped", "16 8 -4.8 -4.7\n\n208 82 -20.0 0\n"},
    };
    for (const auto& c : cases) expectRecords(MassTable::parse(c.text, "t.dat"), two, c.label);

    expectRecords(MassTable::parse("", "t.dat"), {}, "empty text");
    expectRecords(MassTable::parse("\n \n", "t.dat"), {}, "only white space");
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
        // Bytes that would cut a message short or drive the terminal are escaped.
        {"16 8 -4.8 -4.7\n208 82 \x1b[2J\0 0\n"s, "t.dat, line 2: '\\x1b[2J\\x00' is not a number"},
    };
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
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Mexcess95.dat"));
}

TEST(MassTableReader, LoadsFromDiskUnderItsOwnName) {
    TempDir dir;
    writeFile(dir.path() / "Mexcess95.dat", "16 8 -4.8 -4.7\n208 82 bad 0\n");
    EXPECT_THAT([&] { MassTable::load(dir.path() / "." / "Mexcess95.dat"); },
                ThrowsMessage<MassTableError>(
                    StrEq((dir.path() / "Mexcess95.dat").string() + ", line 2: 'bad' is not a number")));

    writeFile(dir.path() / "Mexcess95.dat", "16 8 -4.8 -4.7\n");
    const MassTable table = MassTable::load(dir.path() / "Mexcess95.dat");
    EXPECT_FALSE(table.missing());
    EXPECT_EQ(table.records().size(), 1u);

    writeFile(dir.path() / "empty.dat", "");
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
             writeFile(p, "");
             std::filesystem::resize_file(p, MassTable::kMaxFileBytes + 1);
         },
         "it is larger than 64 MiB, the most a mass table may hold"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(table);
        c.make(table);
        EXPECT_THAT([&] { MassTable::load(table); },
                    ThrowsMessage<MassTableError>(StrEq("cannot read " + name + ": " + c.message)))
            << c.label;
    }
}

TEST(MassTableReader, ValuesAndLinesBeyondTheLimitsNameTheLine) {
    const std::string longValue(10 * 1024 * 1024, '7');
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
    const std::string longest = "16 8 -4.8 -4." + std::string(1021, '0') + "\n";
    EXPECT_EQ(MassTable::parse(longest, "t.dat").records().size(), 1u) << "a value of 1024 characters is fine";
}

}  // namespace
}  // namespace hifus
