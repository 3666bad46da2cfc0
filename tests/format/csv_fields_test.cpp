#include "format/csv_fields.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hifus {
namespace {

// The quoting of RFC 4180 (section 2, rules 5-7): a quoted field may hold
// commas and line-free text, "" inside quotes is one quote. The last cases
// are what the reader makes of rows that rule does not allow.
TEST(CsvFields, SplitsQuotedAndPlainFields) {
    const struct {
        std::string row;
        std::vector<std::string> fields;
    } cases[] = {
        {"", {""}},
        {"a,b,c", {"a", "b", "c"}},
        {",,", {"", "", ""}},
        {"154Sm,\"Raman et al., ADNDT 78 (2001)\",x", {"154Sm", "Raman et al., ADNDT 78 (2001)", "x"}},
        {"\"say \"\"hi\"\"\",1", {"say \"hi\"", "1"}},
        {"\"\"", {""}},
        {"\"a,b", {"a,b"}},           // unclosed quote: to the end of the row
        {"a\"b\"c,d", {"abc", "d"}},  // quotes inside a field open and close quoting
    };
    for (const auto& c : cases) EXPECT_EQ(csvFields(c.row), c.fields) << c.row;
}

}  // namespace
}  // namespace hifus
