/*
 * Splits a CSV row in one pass, using a single flag for whether it is inside quotes. fields(1)
 * starts with one empty field, and each comma outside quotes opens the next: x,"y,z" gives x and
 * y,z.
 */
#include "format/csv_fields.hpp"

namespace hifus {

std::vector<std::string> csvFields(std::string_view row) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (quoted) {
            if (c != '"') {
                fields.back() += c;
            } else if (i + 1 < row.size() && row[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

}  // namespace hifus
