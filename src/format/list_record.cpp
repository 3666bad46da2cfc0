/*
 * Builds the whole record in a string and writes it with its line end in one output operation. For
 * {5, "a", "b"} the record is eleven blanks, "5", then " a" and "b" joined as " ab".
 */
#include "format/list_record.hpp"

#include <ostream>
#include <string>

#include "format/fixed_field.hpp"

namespace hifus::fmt {

void writeListRecord(std::ostream& out, std::initializer_list<ListItem> items) {
    std::string record;
    bool previousWasText = false;
    for (const ListItem& item : items) {
        if (const auto* integer = std::get_if<long long>(&item)) {
            record += integerField(*integer, 12);
            previousWasText = false;
        } else {
            if (!previousWasText) record += ' ';
            record += std::get<std::string_view>(item);
            previousWasText = true;
        }
    }
    out << record << '\n';
}

}  // namespace hifus::fmt
