/*
 * Maps each byte to a piece of one, two or four characters, so 0x1b becomes "\x1b" and a backslash
 * becomes "\\". Text stops before a piece that would pass the limit, so an escape is never cut in
 * half. The "..." is not counted against the limit, so the result can be up to limit plus three
 * characters long.
 */
#include "format/printable_text.hpp"

namespace hifus::fmt {

std::string printableText(std::string_view text, std::size_t limit) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        char piece[4] = {c, 0, 0, 0};
        std::size_t length = 1;
        if (c == '\\') {
            piece[1] = '\\';
            length = 2;
        } else if (byte < 0x20 || byte > 0x7e) {
            piece[0] = '\\';
            piece[1] = 'x';
            piece[2] = kHex[byte >> 4];
            piece[3] = kHex[byte & 0xf];
            length = 4;
        }
        if (shown.size() + length > limit) return shown + "...";
        shown.append(piece, length);
    }
    return shown;
}

}  // namespace hifus::fmt
