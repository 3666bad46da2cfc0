/*
 * Wraps a C FILE for a scan's CSV: standard output for an empty path, else a file it owns. Each
 * failed open, write, flush or close throws ScanError through fail, with the strerror text of
 * errno.
 */
#include "scan/csv_output.hpp"

#include <cerrno>
#include <cstring>

#include "scan/scan.hpp"

namespace hifus::scan {

CsvOutput::CsvOutput(const std::string& path, bool append) {
    if (path.empty()) {
        file_ = stdout;
        name_ = "standard output";
        return;
    }
    name_ = path;
    file_ = std::fopen(path.c_str(), append ? "ab" : "wb");
    // fail throws here, so owned_ is set only for a file that opened.
    if (file_ == nullptr) fail(errno);
    owned_ = true;
}

CsvOutput::~CsvOutput() {
    if (owned_ && file_ != nullptr) std::fclose(file_);
}

void CsvOutput::fail(int error) const {
    throw ScanError("cannot write " + name_ + ": " + (error != 0 ? std::strerror(error) : "write failed"));
}

void CsvOutput::write(std::string_view text) {
    // errno is cleared first so a failure that sets no errno reports "write failed", not a stale
    // reason.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) fail(errno);
}

void CsvOutput::flush() {
    errno = 0;
    if (std::fflush(file_) != 0) fail(errno);
}

void CsvOutput::close() {
    flush();
    if (!owned_) return;
    std::FILE* file = file_;
    // Cleared before fclose, so the destructor never closes the file a second time, even when this
    // close throws.
    file_ = nullptr;
    errno = 0;
    if (std::fclose(file) != 0) fail(errno);
}

}  // namespace hifus::scan
