#include "report/fields.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "report/csv_row.hpp"

namespace hifus {
namespace {

// A run with every optional part, and one with none: the fields that may be
// absent are exactly those that the second lacks.
RunResult withEverything() {
    RunResult run;
    run.reaction = {16, 8, 208, 82};
    run.reference = ReferenceOutcome{16, 208, -46.5, 1.5};
    run.potentials.measured = EmpiricalBarrier{16, 8, 208, 82, 10.92, 74.18};
    run.Qunc = 0.0012;
    run.QuncSource = QUncertaintySource::Evaluated;
    return run;
}

bool present(const ResultField& field, const RunResult& run) {
    return field.text ? field.text(run).has_value() : field.value(run).has_value();
}

TEST(ResultFields, NamesAndColumnsAreUniqueAndAbsenceIsAsDeclared) {
    std::set<std::string> names, columns;
    RunResult without = withEverything();
    without.reference.reset();
    without.potentials.measured.reset();
    without.QuncSource = QUncertaintySource::None;
    for (const ResultField& field : resultFields()) {
        SCOPED_TRACE(std::string(field.name));
        EXPECT_TRUE(names.insert(std::string(field.name)).second);
        if (!field.column.empty()) {
            EXPECT_TRUE(columns.insert(std::string(field.column)).second);
        }
        EXPECT_FALSE(field.meaning.empty());
        EXPECT_TRUE(present(field, withEverything()));
        EXPECT_EQ(present(field, without), !field.mayBeAbsent);
        if (field.text) {
            EXPECT_FALSE(field.value(withEverything()).has_value()) << "a text field has no number";
        }
    }
}

// The header is the table's columns between the CSV's own (line, reaction,
// status, warnings, error), and an error row is as wide as it.
TEST(ResultFields, CsvHeaderAndErrorRowFollowTheTable) {
    std::string expected = "line,reaction";
    for (const ResultField::Part part : {ResultField::Part::Reaction, ResultField::Part::Result}) {
        if (part == ResultField::Part::Result) expected += ",status";
        for (const ResultField& field : resultFields()) {
            if (field.part == part && !field.column.empty()) {
                expected += ',';
                expected += field.column;
            }
        }
    }
    expected += ",warnings,error";
    EXPECT_EQ(csvHeader(), expected);

    const std::string row = csvErrorRow(3, "bad");
    EXPECT_EQ(static_cast<std::size_t>(std::count(row.begin(), row.end(), ',')) + 1, csvColumnCount());
    // Line 3, then the reaction and its four numbers empty, then the status.
    EXPECT_EQ(row.rfind("3,,,,,,error,", 0), 0u) << row;
}

}  // namespace
}  // namespace hifus
