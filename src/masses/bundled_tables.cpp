/*
 * Looks up the shipped tables by name or by content hash. The label and the model rms both prefer
 * the shipped entry whose hash matches the loaded table's bytes.
 */
#include "masses/bundled_tables.hpp"

namespace hifus {

const BundledTable* bundledTable(std::string_view name) {
    for (const BundledTable& table : kBundledTables) {
        if (table.name == name) return &table;
    }
    return nullptr;
}

const BundledTable* bundledTableWithContent(const MassTable& table) {
    // A missing table has no bytes whose hash could match.
    if (table.missing()) return nullptr;
    for (const BundledTable& bundled : kBundledTables) {
        if (bundled.contentHash == table.contentHash()) return &bundled;
    }
    return nullptr;
}

std::string massTableLabel(const MassTable& table) {
    if (const BundledTable* bundled = bundledTableWithContent(table)) return std::string(bundled->name);
    return table.name();
}

double modelRms(const MassTable& table) {
    if (const BundledTable* bundled = bundledTableWithContent(table)) return bundled->modelRms;
    // An unmatched table falls back to the ame2020 entry, which is present in kBundledTables, so
    // the lookup does not return nullptr.
    return bundledTable("ame2020")->modelRms;
}

}  // namespace hifus
