/*
 * Tests the CSV output: field and number formatting, the reaction label, the columns of result and
 * error rows, and the messages validateReaction throws. A local split reads rows back into fields
 * and undoes any quoting, so the tests can confirm that csvField's replacements leave no field
 * that needs quotes. Columns are looked up by name in the parsed header, so the row tests do not
 * depend on column positions.
 */
#include "report/csv_row.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "model/reaction_input.hpp"

namespace hifus {
namespace {

// Split on commas outside quotes, undoing the quoting.
std::vector<std::string> split(std::string_view row) {
    // Drops one trailing newline so the last field does not carry it.
    if (!row.empty() && row.back() == '\n') row.remove_suffix(1);
    // Starts with one empty field, so an empty row gives one empty field and n unquoted commas
    // give n + 1 fields.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        // Inside quotes a doubled quote stands for one literal quote; the index skips its second
        // character.
        if (row[i] == '"' && quoted && i + 1 < row.size() && row[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (row[i] == '"') {
            // Any other quote opens or closes quoting and is not copied into the field.
            quoted = !quoted;
        } else if (row[i] == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += row[i];
        }
    }
    return fields;
}

TEST(CsvRow, FieldsNeverNeedQuoting) {
    const std::pair<const char*, const char*> rows[] = {
        {"", ""},
        {"plain text; with semicolons", "plain text; with semicolons"},
        {"a, b", "a; b"},
        {"say \"hi\"", "say 'hi'"},
        {"two\nlines", "two lines"},
        {"cr\r", "cr "},
    };
    // From the cases: a comma becomes a semicolon, a double quote becomes an apostrophe, and a
    // newline or carriage return becomes a space.
    for (const auto& [text, field] : rows) EXPECT_EQ(csvField(text), field) << text;
}

// Shortest text that reads back to the same bits, including values the
// console's four decimals cannot tell apart.
TEST(CsvRow, NumbersReadBackExactly) {
    // The list includes negative zero, the smallest subnormal 5e-324 and the largest double.
    for (const double value : {0.0, -0.0, 1.0, 0.1, 78.72006317661564, 78.72006317661565, -46.48935500000002,
                               1e-300, 5e-324, std::numeric_limits<double>::max(), 16.5}) {
        const std::string text = csvNumber(value);
        double back = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        // The sign is checked on its own because -0.0 == 0.0 would pass the equality below.
        EXPECT_EQ(std::signbit(back), std::signbit(value)) << text;
        EXPECT_EQ(back, value) << text;
    }
    EXPECT_EQ(csvNumber(16.0), "16");
    // The shortest text for the widened float is the double's own digits, not "0.1".
    EXPECT_EQ(csvNumber(0.1f), "0.10000000149011612");  // a single-precision literal widened
    EXPECT_EQ(csvNumber(std::nan("")), "nan");
}

TEST(CsvRow, ReactionTextTruncatesLikeTheOutputFiles) {
    EXPECT_EQ(reactionText({16, 8, 208, 82}), "16O+208Pb");
    // Mass and charge numbers truncate: 16.9 and 8.7 still give 16O, and 82.2 gives Pb.
    EXPECT_EQ(reactionText({16.9, 8.7, 208, 82.2}), "16O+208Pb");
    EXPECT_EQ(reactionText({1, 1, 4, 2}), "1H+4He");
}

// Every row has the header's columns; a run without a reference system or a
// measured barrier leaves those fields empty; warnings are joined by " | ".
TEST(CsvRow, RowsHaveTheHeadersColumns) {
    const std::vector<std::string> header = split(csvHeader());
    // 33 columns: the result table's columns plus line, reaction, status, warnings and error.
    ASSERT_EQ(header.size(), 33u);

    RunResult run;
    // A1 is printed as given, 16.5, while the reaction label truncates it to 16O.
    run.reaction = {16.5, 8, 208, 82};
    run.search.barrier = {78.5, 11.25, 3.25};
    run.Q = -21.75;
    run.warnings = {{"test", "first, with a comma"}, {"test", "second; with a semicolon"}};
    const std::string row = csvRow(7, run);
    // The row holds exactly one newline, at its end.
    ASSERT_EQ(row.find('\n'), row.size() - 1);
    std::vector<std::string> f = split(row);
    ASSERT_EQ(f.size(), header.size());
    // Finds a column by its header name, so the assertions follow whatever order the header has.
    auto at = [&](const char* name) { return f[std::find(header.begin(), header.end(), name) - header.begin()]; };
    EXPECT_EQ(at("line"), "7");
    EXPECT_EQ(at("reaction"), "16O+208Pb");
    EXPECT_EQ(at("A1"), "16.5");
    // Warnings present and no error text give the status "warning".
    EXPECT_EQ(at("status"), "warning");
    EXPECT_EQ(at("hw"), "3.25");
    EXPECT_EQ(at("Q"), "-21.75");
    // With no reference outcome set, Q0 and gamma stay empty.
    EXPECT_EQ(at("Q0"), "");
    EXPECT_EQ(at("gamma"), "");
    EXPECT_EQ(at("Bmean_exp"), "");
    EXPECT_EQ(at("Q_unc"), "") << "no uncertainty";
    EXPECT_EQ(at("Q_unc_source"), "none");
    // Each warning's comma becomes a semicolon before joining, so the row still splits into the
    // header's count of fields.
    EXPECT_EQ(at("warnings"), "first; with a comma | second; with a semicolon");
    EXPECT_EQ(at("error"), "");

    // The same run is reused: clearing the warnings and adding the optional parts fills the
    // columns that were empty.
    run.warnings.clear();
    run.reference = ReferenceOutcome{16, 208, -46.5, 0.5};
    run.potentials.measured = EmpiricalBarrier{16, 8, 208, 82, 10.92, 74.18};
    run.Qunc = 0.25;
    run.QuncSource = QUncertaintySource::Model;
    run.masses = "/tables/own, with a comma.dat";
    run.massesHash = "0123456789abcdef";
    // Passing an error text sets the status to "error" even though there are no warnings.
    f = split(csvRow(7, run, "cannot write x"));
    EXPECT_EQ(at("Q_unc"), "0.25");
    EXPECT_EQ(at("Q_unc_source"), "model");
    EXPECT_EQ(at("masses"), "/tables/own; with a comma.dat");  // no field is quoted: its comma is a semicolon
    EXPECT_EQ(at("masses_hash"), "0123456789abcdef");
    EXPECT_EQ(at("status"), "error");
    EXPECT_EQ(at("Q0"), "-46.5");
    EXPECT_EQ(at("gamma"), "0.5");
    EXPECT_EQ(at("Bmean_exp"), "74.18");
    EXPECT_EQ(at("Rfus_exp"), "10.92");
    EXPECT_EQ(at("error"), "cannot write x");

    // An error row fills only line, status and error, and replaces the comma in the message as
    // well.
    f = split(csvErrorRow(12, "A2 = 'x, y' is not a number"));
    ASSERT_EQ(f.size(), header.size());
    EXPECT_EQ(at("line"), "12");
    EXPECT_EQ(at("status"), "error");
    EXPECT_EQ(at("error"), "A2 = 'x; y' is not a number");
    for (const char* empty : {"reaction", "A1", "B0", "Rfus_exp", "Q_unc", "Q_unc_source", "masses", "masses_hash", "warnings"}) {
        EXPECT_EQ(at(empty), "") << empty;
    }
}

TEST(ValidateReaction, QuotesTheValuesInTheirShortestForm) {
    // Values in the messages appear in their shortest form: 0.5, 111, 2, 1, and inf for infinity.
    const std::pair<Reaction, const char*> rows[] = {
        {{0.5, 1, 4, 2}, "mass number A1 = 0.5 is below 1"},
        {{16, 8, 208, 111}, "charge number Z2 = 111 is outside 1 to 110 (its integer part names the element)"},
        {{1, 2, 4, 2}, "charge number Z1 = 2 is above mass number A1 = 1"},
        {{16, 8, std::numeric_limits<double>::infinity(), 82}, "A2 = inf is not a finite number"},
    };
    for (const auto& [reaction, message] : rows) {
        // Each invalid reaction must throw InputError; reaching ADD_FAILURE means the call
        // returned without throwing.
        try {
            validateReaction(reaction);
            ADD_FAILURE() << message;
        } catch (const InputError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
    EXPECT_NO_THROW(validateReaction({16, 8, 208, 82}));
}

}  // namespace
}  // namespace hifus
