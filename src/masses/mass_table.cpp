/*
 * Reads a mass-excess table from a file or a string into records and answers lookups of a
 * nuclide's selected mass excess. load() checks the path (missing, dangling link, not a regular
 * file, oversized) and hands a descriptor buffer to the private parse(). parse() reads through
 * HashingBuffer, so the content hash covers exactly the bytes parsed. It collects values four at a
 * time from a list-directed scanner, takes an optional fifth on the same line as the uncertainty,
 * and turns every scanner limit into a MassTableError naming file, line and token. find() serves
 * both lookup methods, which differ only in how much they report.
 */
#include "masses/mass_table.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <vector>

#include "format/fd_input_buffer.hpp"
#include "format/list_input.hpp"
#include "format/printable_text.hpp"
#include "format/real_token.hpp"

namespace hifus {
namespace {

constexpr int kValuesPerRecord = 4;

std::string where(const std::string& name, long line) { return name + ", line " + std::to_string(line) + ": "; }

std::string inQuotes(std::string_view token) {
    std::string text(1, '\'');
    text += fmt::printableText(token);
    text += '\'';
    return text;
}

// Columns in file order are A, Z, column 3 (secondChoice) and column 4 (firstChoice); the
// uncertainty is filled in later, and only if a fifth value follows on the same line.
MassExcessRecord toRecord(const std::array<double, kValuesPerRecord>& values) {
    return {values[0], values[1], values[2], values[3], std::nullopt};
}

// Passes the bytes of another buffer through unchanged, hashing them on the
// way (FNV-1a, 64 bit), so that the hash is of exactly the bytes parsed. A
// carriage return that no line feed follows is refused: the reader takes it
// for a blank, so it would join two records into one line and the second
// would be lost (or taken as the first one's uncertainty) without a word.
class HashingBuffer : public std::streambuf {
public:
    HashingBuffer(std::streambuf& source, const std::string& name) : source_(source), name_(name), chunk_(64 * 1024) {}
    std::uint64_t hash() const { return hash_; }

protected:
    // Serves the rest of the current chunk first. Only when that is used up does it read up to 64
    // KiB more, then hash and check the whole chunk before the scanner sees any of it; a stray CR
    // can therefore fail the parse before the records ahead of it are reached.
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        const std::streamsize count = source_.sgetn(chunk_.data(), static_cast<std::streamsize>(chunk_.size()));
        if (count <= 0) return traits_type::eof();
        for (std::streamsize i = 0; i < count; ++i) {
            const char c = chunk_[static_cast<std::size_t>(i)];
            // FNV-1a order: xor the byte in, then multiply by the 64-bit prime.
            hash_ ^= static_cast<unsigned char>(c);
            hash_ *= 0x100000001b3ULL;
            // The flag is a member, so a CR that ends one chunk is still checked against the first
            // byte of the next.
            if (afterCarriageReturn_ && c != '\n') {
                throw MassTableError(where(name_, line_) + "a carriage return without a line feed after it " +
                                     "would join two lines into one record; a table has LF or CR LF line ends");
            }
            afterCarriageReturn_ = c == '\r';
            // Counted here only so the CR message can name its line; every other message uses the
            // scanner's own count.
            if (c == '\n') ++line_;
        }
        setg(chunk_.data(), chunk_.data(), chunk_.data() + count);
        return traits_type::to_int_type(chunk_[0]);
    }

private:
    std::streambuf& source_;
    const std::string& name_;
    std::vector<char> chunk_;
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
    long line_ = 1;
    bool afterCarriageReturn_ = false;
};

// Fills from the last digit backwards, four bits at a time, so leading zeros stay: 0x1f gives
// "000000000000001f".
std::string hex(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 0xf];
    return text;
}

// The shift by 20 turns bytes into MiB: 64 for the 64*1024*1024 limit.
std::string tooLarge(const std::string& name) {
    return "cannot read " + name + ": it is larger than " + std::to_string(MassTable::kMaxFileBytes >> 20) +
           " MiB, the most a mass table may hold";
}

// Only a regular file can be read to its end without waiting on a writer.
void checkKind(const struct stat& status, const std::string& name) {
    const char* kind = nullptr;
    switch (status.st_mode & S_IFMT) {
        case S_IFREG:
            // The size seen here is only a first gate; parse() bounds the bytes again with
            // maxBytes in case the file grows before it is read.
            if (static_cast<std::uint64_t>(status.st_size) > MassTable::kMaxFileBytes) {
                throw MassTableError(tooLarge(name));
            }
            return;
        case S_IFDIR: kind = "a directory"; break;
        case S_IFIFO: kind = "a FIFO"; break;
        case S_IFCHR: kind = "a character device"; break;
        case S_IFBLK: kind = "a block device"; break;
        case S_IFSOCK: kind = "a socket"; break;
        default: kind = "of an unknown kind"; break;
    }
    throw MassTableError("cannot read " + name + ": it is " + kind + ", not a regular file");
}

// Column 5 of a record whose fourth value ended on `place`'s line.
double uncertainty(std::string_view token, const std::string& place) {
    // Same conversion and finiteness rule as the four record values, and a negative value is
    // refused as well.
    const std::optional<double> value = fmt::parseRealToken(token);
    if (!value) throw MassTableError(place + "uncertainty " + inQuotes(token) + " is not a number");
    if (!std::isfinite(*value)) throw MassTableError(place + "uncertainty " + inQuotes(token) + " is not a finite number");
    if (*value < 0.0) throw MassTableError(place + "uncertainty " + inQuotes(token) + " is negative");
    return *value;
}

class ViewBuffer : public std::streambuf {
public:
    // The buffer is only ever read.
    explicit ViewBuffer(std::string_view text) {
        char* begin = const_cast<char*>(text.data());
        setg(begin, begin, begin + text.size());
    }
};

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    // Closes the descriptor on every exit from load(), including the throws after open() and those
    // from parse().
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

MassTable MassTable::parse(std::string_view text, const std::string& name) {
    ViewBuffer buffer(text);
    // No byte limit for text already in memory; the string's own size bounds it.
    return parse(buffer, name, std::numeric_limits<std::uint64_t>::max());
}

MassTable MassTable::parse(std::streambuf& source, const std::string& name, std::uint64_t maxBytes) {
    MassTable table;
    table.name_ = name;
    // Sits between the source and the scanner. Its hash is read only after the loop, once the
    // scanner has drawn every byte it needs.
    HashingBuffer in(source, name);

    // values and valuesRead carry a record across lines and across calls of next(). lastToken and
    // lastTokenLine keep the latest value for the message about a table that ends inside a record.
    std::array<double, kValuesPerRecord> values{};
    int valuesRead = 0;
    std::string lastToken;
    long lastTokenLine = 0;

    fmt::ListLimits limits;
    limits.maxInput = maxBytes;
    fmt::ListScanner scan(in, limits);
    try {
        for (;;) {
            const fmt::ListScanner::Item item = scan.next();
            if (item == fmt::ListScanner::Item::End) break;
            if (item == fmt::ListScanner::Item::NullValue) {
                // Fortran would leave the variable as the previous record set
                // it: silently wrong, so refused.
                throw MassTableError(where(name, scan.line()) + "empty value (two commas with nothing between) " +
                                     "where value " + std::to_string(valuesRead + 1) + " of a record is expected");
            }
            const std::string_view token = scan.text();
            const std::optional<double> value = fmt::parseRealToken(token);
            if (!value) throw MassTableError(where(name, scan.line()) + inQuotes(token) + " is not a number");
            // A NaN or infinite mass excess would flow into every Q-value and
            // cross section without a word.
            if (!std::isfinite(*value)) {
                throw MassTableError(where(name, scan.line()) + inQuotes(token) + " is not a finite number");
            }
            // valuesRead is below 4 here because it is reset to 0 as soon as a record completes,
            // so the array never overflows.
            values[valuesRead++] = *value;
            lastToken.assign(token);
            lastTokenLine = scan.line();
            if (valuesRead == kValuesPerRecord) {
                MassExcessRecord record = toRecord(values);
                valuesRead = 0;
                // A record starts on a fresh line; after its fourth value that
                // line may hold the uncertainty and nothing more: a further
                // number is most likely the next record run into this one.
                fmt::ListScanner::Item item = scan.nextOnLine();
                if (item == fmt::ListScanner::Item::Value) {
                    record.uncertainty = uncertainty(scan.text(), where(name, scan.line()));
                }
                // Empty values are passed over, but any further number on the line is refused
                // rather than dropped: "12 6 0 0 0.1 7" stops at '7'.
                while (item != fmt::ListScanner::Item::End) {
                    item = scan.nextOnLine();
                    if (item == fmt::ListScanner::Item::Value) {
                        throw MassTableError(where(name, scan.line()) + inQuotes(scan.text()) +
                                             " follows the " + std::to_string(kValuesPerRecord + 1) +
                                             " values a record may have (A, Z, two mass excesses, an uncertainty)");
                    }
                }
                // Records stay in file order, so find() returns the first of any duplicate (A, Z)
                // rows.
                table.records_.push_back(record);
            }
        }
    } catch (const fmt::ListInputError& error) {
        switch (error.kind) {
            case fmt::ListInputError::Kind::InputTooLong:
                throw MassTableError(tooLarge(name));
            case fmt::ListInputError::Kind::LineTooLong:
                throw MassTableError(where(name, error.line) + "the line is longer than " +
                                     std::to_string(limits.maxLine) + " characters");
            // Every other scanner error kind is reported as an over-long value, together with the
            // token the scanner gives.
            default:
                throw MassTableError(where(name, error.line) + "a value longer than " +
                                     std::to_string(limits.maxValue) + " characters: " + inQuotes(error.token));
        }
    }
    // A leftover count means the last record is incomplete: "12 6 0" at the end of the file gives
    // "'0' is value 3 of 4".
    if (valuesRead != 0) {
        throw MassTableError(where(name, lastTokenLine) + "the table ends inside a record: " + inQuotes(lastToken) +
                             " is value " + std::to_string(valuesRead) + " of " + std::to_string(kValuesPerRecord));
    }
    // Only a fully parsed table gets a hash; any throw above means no table is returned.
    table.contentHash_ = hex(in.hash());
    return table;
}

MassTable MassTable::load(const std::filesystem::path& path) {
    // Normalised once, so every message names the file the same way.
    const std::string name = path.lexically_normal().string();
    struct stat status {};
    // stat() follows links. When it reports ENOENT but lstat() finds the name, that name is a link
    // to nothing, and it is reported instead of being treated as a missing table.
    if (::stat(path.c_str(), &status) != 0) {
        const int error = errno;
        struct stat link {};
        if (error == ENOENT && ::lstat(path.c_str(), &link) == 0) {
            throw MassTableError("cannot read " + name + ": it is a symbolic link to a file that does not exist");
        }
        // ENOENT, or ENOTDIR when a path component is not a folder, is the one failure that is not
        // an error. It gives an empty table with missing() set, whose hash stays empty.
        if (error == ENOENT || error == ENOTDIR) {
            MassTable table;
            table.name_ = name;
            table.missing_ = true;
            return table;
        }
        throw MassTableError("cannot read " + name + ": " + std::strerror(error));
    }
    checkKind(status, name);

    // Non-blocking, in case a FIFO took the file's place since the check.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw MassTableError("cannot read " + name + ": " + std::strerror(errno));
    const Descriptor file(fd);
    // The kind is checked again on the open descriptor itself, so what is read is what was
    // checked, whatever replaced the path between stat() and open().
    if (::fstat(file.get(), &status) != 0) {
        throw MassTableError("cannot read " + name + ": " + std::strerror(errno));
    }
    checkKind(status, name);

    fmt::FdInputBuffer buffer(file.get(), name);
    try {
        // kMaxFileBytes caps the bytes parsed even if the file grew after fstat().
        return parse(buffer, name, kMaxFileBytes);
    } catch (const fmt::ReadError& error) {
        // Read failures and running out of memory while parsing both leave as MassTableError, the
        // type load() promises.
        throw MassTableError(error.what());
    } catch (const std::bad_alloc&) {
        throw MassTableError("cannot read " + name + ": not enough memory for its records");
    }
}

const MassExcessRecord* MassTable::find(double A, double Z) const {
    for (const MassExcessRecord& record : records_) {
        // Exact comparison of doubles in a linear scan, with the first match winning: 12.0 matches
        // 12, but 12.0001 matches nothing.
        if (record.A == A && record.Z == Z) return &record;
    }
    return nullptr;
}

std::optional<double> MassTable::massExcess(double A, double Z) const {
    const MassExcessRecord* record = find(A, Z);
    if (record == nullptr) return std::nullopt;
    // Column 4 unless it is exactly 0; a row with both columns 0 gives 0.
    return record->firstChoice != 0.0 ? record->firstChoice : record->secondChoice;
}

std::optional<SelectedMass> MassTable::selectedMass(double A, double Z) const {
    const MassExcessRecord* record = find(A, Z);
    if (record == nullptr) return std::nullopt;
    // Evaluated whenever column 4 is nonzero or both columns are zero (12C gives 0 from column 4).
    // Columns 3 and 4 of 150.2 and 0 give Model 150.2 with no uncertainty; 0.5 and 0.4 give
    // Evaluated 0.4 with column 5's uncertainty.
    if (record->firstChoice != 0.0 || record->secondChoice == 0.0) {
        return SelectedMass{record->firstChoice != 0.0 ? record->firstChoice : record->secondChoice,
                            MassSource::Evaluated, record->uncertainty};
    }
    return SelectedMass{record->secondChoice, MassSource::Model, std::nullopt};
}

}  // namespace hifus
