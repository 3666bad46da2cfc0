#include "scan/scan.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "commit/output_commit.hpp"
#include "masses/bundled_tables.hpp"
#include "masses/mass_table.hpp"
#include "masses/mass_table_location.hpp"
#include "model/compute_run.hpp"
#include "report/csv_row.hpp"
#include "report/run_files.hpp"
#include "scan/csv_output.hpp"
#include "scan/part_trailer.hpp"
#include "scan/reaction_line.hpp"

namespace hifus::scan {
namespace {

namespace fs = std::filesystem;

// Longer lines are not reactions; the cap keeps memory bounded whatever the input.
constexpr std::size_t kMaxLineLength = 4096;

// Lines of the input with their bytes fingerprinted as they are read.
class LineReader {
public:
    explicit LineReader(std::istream& in) : in_(in) {}

    // The next line without its line end; `tooLong` when it had to be cut.
    bool next(std::string& line, bool& tooLong) {
        line.clear();
        tooLong = false;
        std::streambuf& buffer = *in_.rdbuf();
        bool any = false;
        for (;;) {
            const int c = buffer.sbumpc();
            if (c == std::char_traits<char>::eof()) break;
            any = true;
            const char ch = static_cast<char>(c);
            hash_.add(std::string_view(&ch, 1));
            if (ch == '\n') break;
            if (line.size() < kMaxLineLength) {
                line += ch;
            } else {
                tooLong = true;
            }
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return any;
    }

    std::uint64_t hash() const { return hash_.value(); }

private:
    std::istream& in_;
    InputHash hash_;
};

struct Input {
    std::ifstream file;
    std::istream* stream = nullptr;
};

void openInput(const std::string& name, Input& input) {
    if (name == "-") {
        input.stream = &std::cin;
        return;
    }
    std::error_code error;
    if (fs::is_directory(name, error)) throw ScanError("cannot read " + name + ": it is a folder");
    input.file.open(name, std::ios::binary);
    if (!input.file) throw ScanError("cannot read " + name + ": " + std::strerror(errno));
    input.stream = &input.file;
}

std::string folderName(const Reaction& r) {
    return csvNumber(r.A1) + "_" + csvNumber(r.Z1) + "_" + csvNumber(r.A2) + "_" + csvNumber(r.Z2);
}

struct Job {
    long seq = 0;   // position among this scan's rows
    long line = 0;
    ReactionLine parsed;
};

struct Row {
    std::string text;
    bool error = false;
};

Row computeRow(const Job& job, const MassTable& table, const std::string& filesDir) {
    if (job.parsed.kind == ReactionLine::Kind::Error) return {csvErrorRow(job.line, job.parsed.error), true};
    try {
        // Reactions are the unit of parallel work: no pool inside a run.
        const RunResult run = computeRun(job.parsed.reaction, table, RunOptions{.gamma = {}, .threads = 1});
        std::string error;
        if (!filesDir.empty()) {
            try {
                const fs::path folder = fs::path(filesDir) / folderName(run.reaction);
                std::error_code made;
                fs::create_directories(folder, made);
                if (made) throw OutputError("cannot create folder " + folder.string() + ": " + made.message());
                commitOutputs(folder, outputFiles(run));
            } catch (const OutputError& failure) {
                error = failure.what();
            }
        }
        return {csvRow(job.line, run, error), !error.empty()};
    } catch (const std::exception& failure) {
        return {csvErrorRow(job.line, std::string("the run failed: ") + failure.what()), true};
    }
}

// One progress line on a terminal, rewritten in place at most a few times a second.
class Progress {
public:
    Progress(bool enabled, std::optional<long> total) : enabled_(enabled), total_(total) {}

    void update(long done, long computed, bool force = false) {
        if (!enabled_) return;
        const auto now = std::chrono::steady_clock::now();
        if (!force && now - shown_ < std::chrono::milliseconds(250)) return;
        shown_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = seconds > 0 ? computed / seconds : 0.0;
        char text[160];
        if (total_) {
            const long left = std::max(0L, *total_ - done);
            const double eta = rate > 0 ? left / rate : 0.0;
            std::snprintf(text, sizeof text, "\rhifus-scan: %ld/%ld reactions, %.1f/s, %.0f s left\033[K", done, *total_,
                          rate, eta);
        } else {
            std::snprintf(text, sizeof text, "\rhifus-scan: %ld reactions, %.1f/s\033[K", done, rate);
        }
        std::fputs(text, stderr);
        std::fflush(stderr);
    }

    void finish() {
        if (!enabled_) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }

private:
    bool enabled_;
    std::optional<long> total_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point shown_{};
};

// Rows of this shard in a file input, counted ahead for the progress line.
std::optional<long> countRows(const std::string& name, const Shard& shard) {
    if (name == "-") return std::nullopt;
    std::ifstream in(name, std::ios::binary);
    LineReader reader(in);
    std::string line;
    bool tooLong = false;
    long reactions = 0;
    while (reader.next(line, tooLong)) {
        if (tooLong || isReactionLine(line)) ++reactions;
    }
    return shardRows(reactions, shard.index, shard.count);
}

// What an earlier, interrupted scan into the same file already holds.
struct Resumed {
    long rows = 0;                 // complete rows after the header
    std::uintmax_t keptBytes = 0;  // header and complete rows; 0: start afresh
    long errors = 0;
    std::ifstream reader;          // positioned at the first row
};

void prepareResume(const std::string& path, Resumed& resumed) {
    std::error_code error;
    if (!fs::exists(path, error)) return;
    // Only a file can hold the rows to keep; a device or FIFO is never resumed.
    if (!fs::is_regular_file(path, error)) {
        throw ScanError("cannot resume " + path + ": it is not a regular file");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ScanError("cannot read " + path + " to resume it: " + std::strerror(errno));
    std::string line;
    std::uintmax_t offset = 0;
    bool header = false;
    while (std::getline(in, line)) {
        if (in.eof()) break;  // no line end: cut off
        offset += line.size() + 1;
        if (!header) {
            if (line != kCsvHeader) throw ScanError(path + " is not a hifus-scan result: its first line is no header");
            header = true;
            resumed.keptBytes = offset;
            continue;
        }
        if (parseTrailer(line)) break;  // a complete part: its closing line is written again
        ++resumed.rows;
        resumed.keptBytes = offset;
    }
    if (in.bad()) throw ScanError("cannot read " + path + " to resume it");
    resumed.reader.open(path, std::ios::binary);
    std::getline(resumed.reader, line);  // the header
}

// A kept row must be the row this input gives for that line: the same line,
// the same reaction, and for a line that is no reaction the same message.
void checkKeptRow(Resumed& resumed, const std::string& path, const Job& job, const MassTable& table) {
    static const std::size_t kColumns = csvFields(kCsvHeader).size();
    static const std::size_t kMassesHash = kColumns - 3;  // then warnings, error
    std::string row;
    std::getline(resumed.reader, row);
    const std::vector<std::string> fields = csvFields(row);
    bool same = fields.size() == kColumns && fields[0] == std::to_string(job.line);
    if (same && job.parsed.kind == ReactionLine::Kind::Error) {
        same = row + "\n" == csvErrorRow(job.line, job.parsed.error);
    } else if (same) {
        const Reaction& r = job.parsed.reaction;
        same = fields[1] == reactionText(r) && fields[2] == csvNumber(r.A1) && fields[3] == csvNumber(r.Z1) &&
               fields[4] == csvNumber(r.A2) && fields[5] == csvNumber(r.Z2) &&
               (fields[6] == "ok" || fields[6] == "warning" || fields[6] == "error");
    }
    if (!same) {
        throw ScanError(path + " is not a scan of this input: its row " + std::to_string(job.seq + 1) +
                        " is not the row of line " + std::to_string(job.line) + "; scan again without --resume");
    }
    // Rows of two mass tables in one file could not be told apart later.
    const std::string hash = table.contentHash();
    if (job.parsed.kind != ReactionLine::Kind::Error && fields[kMassesHash] != hash) {
        throw ScanError(path + " was computed with another mass table (" + fields[kMassesHash - 1] + ", " +
                        fields[kMassesHash] + ") than this scan's (" + massTableLabel(table) + ", " + hash +
                        "); resume it with the same --masses or scan again without --resume");
    }
    if (fields[6] == "error") ++resumed.errors;
}

// The rows in flight: workers compute them in any order, and they are written
// in input order as soon as the next one is there. At most `window` rows are
// held, whatever the length of the input.
class Pipeline {
public:
    Pipeline(const ScanOptions& options, const MassTable& table, std::optional<long> total, long kept)
        : options_(options),
          table_(table),
          progress_(::isatty(STDERR_FILENO) == 1, total),
          written_(kept),
          base_(kept) {}

    void start(int threads, std::unique_ptr<CsvOutput> output) {
        output_ = std::move(output);
        window_ = std::max(16, 8 * threads);
        for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
    }

    // False when writing has failed and the scan must stop.
    bool submit(Job job) {
        std::unique_lock lock(mutex_);
        spaceFree_.wait(lock, [&] { return failure_ || job.seq - nextWrite_ < window_; });
        if (failure_) return false;
        queue_.push_back(std::move(job));
        workReady_.notify_one();
        return true;
    }

    // Waits for every submitted row, stops the workers; rethrows a write failure.
    void finish(long submitted) {
        {
            std::unique_lock lock(mutex_);
            spaceFree_.wait(lock, [&] { return failure_ || nextWrite_ == submitted; });
            closing_ = true;
            workReady_.notify_all();
        }
        for (std::thread& worker : workers_) worker.join();
        workers_.clear();
        progress_.finish();
        if (failure_) throw ScanError(*failure_);
    }

    void setFirst(long seq) { nextWrite_ = seq; }
    long errors() const { return errors_; }
    long written() const { return written_; }
    CsvOutput& output() { return *output_; }

    ~Pipeline() {
        if (!workers_.empty()) {
            {
                std::lock_guard lock(mutex_);
                closing_ = true;
                failure_ = failure_ ? failure_ : std::optional<std::string>("stopped");
                workReady_.notify_all();
            }
            for (std::thread& worker : workers_) worker.join();
        }
    }

private:
    void work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                workReady_.wait(lock, [&] { return closing_ || !queue_.empty(); });
                if (queue_.empty()) return;
                job = std::move(queue_.front());
                queue_.pop_front();
                if (failure_) continue;
            }
            Row row = computeRow(job, table_, options_.filesDir);
            std::lock_guard lock(mutex_);
            done_.emplace(job.seq, std::move(row));
            drain();
            spaceFree_.notify_all();
        }
    }

    // Under the lock: writes the rows that are next in order.
    void drain() {
        if (failure_) {
            done_.clear();
            return;
        }
        bool wrote = false;
        try {
            for (auto next = done_.begin(); next != done_.end() && next->first == nextWrite_; next = done_.begin()) {
                output_->write(next->second.text);
                if (next->second.error) ++errors_;
                done_.erase(next);
                ++nextWrite_;
                ++written_;
                wrote = true;
            }
            if (wrote) output_->flush();
        } catch (const ScanError& error) {
            failure_ = error.what();
            queue_.clear();
            done_.clear();
        }
        if (wrote) progress_.update(written_, written_ - base_);
    }

    const ScanOptions& options_;
    const MassTable& table_;
    Progress progress_;
    std::unique_ptr<CsvOutput> output_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable workReady_, spaceFree_;
    std::deque<Job> queue_;
    std::map<long, Row> done_;
    long nextWrite_ = 0;
    long window_ = 16;
    long written_ = 0;
    long base_ = 0;
    long errors_ = 0;
    bool closing_ = false;
    std::optional<std::string> failure_;
};

MassTable loadMassTable(const ScanOptions& options) {
    try {
        fs::path path;
        if (options.masses.empty()) {
            path = locateMassTable(".").path;
        } else {
            path = chooseMassTable(options.masses, "").path;
            std::error_code error;
            if (!fs::exists(path, error)) {
                throw ScanError("cannot read mass table " + path.string() + ": no such file");
            }
        }
        return MassTable::load(path);
    } catch (const MassTableError& error) {
        throw ScanError(error.what());
    }
}

int threadCount(int requested) {
    if (requested > 0) return requested;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

}  // namespace

int runScan(const ScanOptions& options, std::ostream& errors) {
    try {
        if (options.resume && options.output.empty()) throw ScanError("--resume needs -o OUT.csv");
        Input input;
        openInput(options.input, input);
        const MassTable table = loadMassTable(options);

        Resumed resumed;
        if (options.resume) prepareResume(options.output, resumed);

        const std::optional<long> total =
            ::isatty(STDERR_FILENO) == 1 ? countRows(options.input, options.shard) : std::nullopt;
        Pipeline pipeline(options, table, total, resumed.rows);

        // The output is opened when the first row is to be computed, after
        // the kept rows have been checked against the input, so that a resume
        // of the wrong file changes nothing.
        bool started = false;
        auto startOutput = [&] {
            if (started) return;
            started = true;
            std::unique_ptr<CsvOutput> output;
            if (resumed.keptBytes > 0) {
                resumed.reader.close();
                fs::resize_file(options.output, resumed.keptBytes);
                output = std::make_unique<CsvOutput>(options.output, true);
            } else {
                output = std::make_unique<CsvOutput>(options.output, false);
                output->write(std::string(kCsvHeader) + "\n");
                output->flush();
            }
            pipeline.setFirst(resumed.rows);
            pipeline.start(threadCount(options.threads), std::move(output));
        };

        LineReader reader(*input.stream);
        std::string line;
        bool tooLong = false;
        long lineNumber = 0, reactions = 0, own = 0;
        bool stopped = false;
        while (!stopped && reader.next(line, tooLong)) {
            ++lineNumber;
            if (!tooLong && !isReactionLine(line)) continue;
            const long index = reactions++;
            if (index % options.shard.count != options.shard.index) continue;
            Job job{own++, lineNumber, {}};
            if (tooLong) {
                job.parsed.kind = ReactionLine::Kind::Error;
                job.parsed.error = "the line is longer than " + std::to_string(kMaxLineLength) + " characters";
            } else {
                job.parsed = parseReactionLine(line);
            }
            if (job.seq < resumed.rows) {
                checkKeptRow(resumed, options.output, job, table);
                continue;
            }
            startOutput();
            stopped = !pipeline.submit(std::move(job));
        }
        if (input.stream->bad()) throw ScanError("cannot read " + options.input + ": read error");
        if (own < resumed.rows) {
            throw ScanError(options.output + " holds more rows than this input gives; scan again without --resume");
        }
        startOutput();
        pipeline.finish(own);

        if (options.shard.given) {
            std::string label = massTableLabel(table);
            for (char& c : label) {
                if (c == '\n' || c == '\r') c = '?';
            }
            pipeline.output().write(formatTrailer({options.shard.index, options.shard.count, reactions, own,
                                                   reader.hash(), table.missing() ? "-" : table.contentHash(),
                                                   label}));
        }
        pipeline.output().close();

        const long errorRows = pipeline.errors() + resumed.errors;
        if (errorRows > 0) {
            errors << "hifus-scan: " << errorRows << " of " << own << " rows have status error\n";
            return kExitRowErrors;
        }
        return kExitClean;
    } catch (const ScanError& error) {
        errors << "hifus-scan: " << error.what() << '\n';
    } catch (const fs::filesystem_error& error) {
        errors << "hifus-scan: " << error.what() << '\n';
    } catch (const std::system_error& error) {
        errors << "hifus-scan: cannot start a worker thread: " << error.code().message() << '\n';
    } catch (const std::bad_alloc&) {
        errors << "hifus-scan: out of memory\n";
    }
    return kExitFailed;
}

}  // namespace hifus::scan
