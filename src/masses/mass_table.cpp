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

MassExcessRecord toRecord(const std::array<double, kValuesPerRecord>& values) {
    return {values[0], values[1], values[2], values[3]};
}

std::string tooLarge(const std::string& name) {
    return "cannot read " + name + ": it is larger than " + std::to_string(MassTable::kMaxFileBytes >> 20) +
           " MiB, the most a mass table may hold";
}

// Only a regular file can be read to its end without waiting on a writer.
void checkKind(const struct stat& status, const std::string& name) {
    const char* kind = nullptr;
    switch (status.st_mode & S_IFMT) {
        case S_IFREG:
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
    return parse(buffer, name, std::numeric_limits<std::uint64_t>::max());
}

MassTable MassTable::parse(std::streambuf& in, const std::string& name, std::uint64_t maxBytes) {
    MassTable table;
    table.name_ = name;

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
            values[valuesRead++] = *value;
            lastToken.assign(token);
            lastTokenLine = scan.line();
            if (valuesRead == kValuesPerRecord) {
                table.records_.push_back(toRecord(values));
                valuesRead = 0;
                // A record starts on a fresh line; what follows its fourth
                // value on that line is never converted.
                scan.skipRestOfLine();
            }
        }
    } catch (const fmt::ListInputError& error) {
        switch (error.kind) {
            case fmt::ListInputError::Kind::InputTooLong:
                throw MassTableError(tooLarge(name));
            case fmt::ListInputError::Kind::LineTooLong:
                throw MassTableError(where(name, error.line) + "the line is longer than " +
                                     std::to_string(limits.maxLine) + " characters");
            default:
                throw MassTableError(where(name, error.line) + "a value longer than " +
                                     std::to_string(limits.maxValue) + " characters: " + inQuotes(error.token));
        }
    }
    if (valuesRead != 0) {
        throw MassTableError(where(name, lastTokenLine) + "the table ends inside a record: " + inQuotes(lastToken) +
                             " is value " + std::to_string(valuesRead) + " of " + std::to_string(kValuesPerRecord));
    }
    return table;
}

MassTable MassTable::load(const std::filesystem::path& path) {
    const std::string name = path.lexically_normal().string();
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        const int error = errno;
        struct stat link {};
        if (error == ENOENT && ::lstat(path.c_str(), &link) == 0) {
            throw MassTableError("cannot read " + name + ": it is a symbolic link to a file that does not exist");
        }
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
    if (::fstat(file.get(), &status) != 0) {
        throw MassTableError("cannot read " + name + ": " + std::strerror(errno));
    }
    checkKind(status, name);

    fmt::FdInputBuffer buffer(file.get(), name);
    try {
        return parse(buffer, name, kMaxFileBytes);
    } catch (const fmt::ReadError& error) {
        throw MassTableError(error.what());
    } catch (const std::bad_alloc&) {
        throw MassTableError("cannot read " + name + ": not enough memory for its records");
    }
}

std::optional<double> MassTable::massExcess(double A, double Z) const {
    for (const MassExcessRecord& record : records_) {
        if (record.A == A && record.Z == Z) {
            return record.firstChoice != 0.0 ? record.firstChoice : record.secondChoice;
        }
    }
    return std::nullopt;
}

}  // namespace hifus
