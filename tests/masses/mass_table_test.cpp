#include "masses/mass_table.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.hpp"

namespace hifus {
namespace {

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
        const char* text;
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

TEST(MassTableReader, ATableThatCannotBeReadIsAnError) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "Mexcess95.dat");
    EXPECT_THAT([&] { MassTable::load(dir.path() / "Mexcess95.dat"); },
                ThrowsMessage<MassTableError>(
                    StrEq("cannot read " + (dir.path() / "Mexcess95.dat").string() + ": it is a directory")));
}

}  // namespace
}  // namespace hifus
