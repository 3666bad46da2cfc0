#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace hifus::scan {

// A CSV being written: a file or standard output. Every failure throws
// ScanError naming the file and the reason.
class CsvOutput {
public:
    // Standard output when `path` is empty; otherwise the file, truncated or
    // appended to.
    CsvOutput(const std::string& path, bool append);
    ~CsvOutput();
    CsvOutput(const CsvOutput&) = delete;
    CsvOutput& operator=(const CsvOutput&) = delete;

    void write(std::string_view text);
    void flush();
    void close();  // reports what a final write-back fails on

private:
    [[noreturn]] void fail(int error) const;

    std::FILE* file_ = nullptr;
    std::string name_;
    bool owned_ = false;
};

}  // namespace hifus::scan
