/*
 * Runs the scan's reactions on a pool of worker threads and writes their rows in input order. The
 * caller submits jobs in sequence order, and workers take them from a shared queue. Each worker
 * computes a row without the lock, then, under the lock, puts it into a map keyed by sequence
 * number and writes every row that is next in order. One mutex guards the queue, the map, the
 * counters and the failure message. submit blocks while a job is `window` or more positions ahead
 * of the next row to write, and a write failure makes later submits return false and finish
 * rethrow it.
 */
#pragma once

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "masses/mass_table.hpp"
#include "scan/csv_output.hpp"
#include "scan/progress.hpp"
#include "scan/rows.hpp"
#include "scan/scan.hpp"

namespace hifus::scan {

// The rows in flight: workers compute them in any order, and they are written
// in input order as soon as the next one is there. At most `window` rows are
// held, whatever the length of the input.
class Pipeline {
public:
    // `kept` counts rows already in the file: written() starts from it, and the rate shown counts
    // only rows beyond it. Progress shows only when standard error is a terminal.
    Pipeline(const ScanOptions& options, const MassTable& table, std::optional<long> total, long kept)
        : options_(options),
          table_(table),
          progress_(::isatty(STDERR_FILENO) == 1, total),
          written_(kept),
          base_(kept) {}

    // Call setFirst before this, since setFirst writes nextWrite_ without the lock. The window is
    // 8 rows per thread and at least 16; with 4 threads it is 32.
    void start(int threads, std::unique_ptr<CsvOutput> output, std::unique_ptr<CsvOutput> energies) {
        output_ = std::move(output);
        energies_ = std::move(energies);
        window_ = std::max(16, 8 * threads);
        for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
    }

    // False when writing has failed and the scan must stop.
    bool submit(Job job) {
        std::unique_lock lock(mutex_);
        // With nextWrite_ at 10 and a window of 16, seq 25 goes in at once, but seq 26 waits until
        // row 10 is written.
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
            // Workers write the rows themselves, so once nextWrite_ reaches the submitted count,
            // nothing is left to compute; only then are the workers told to close.
            spaceFree_.wait(lock, [&] { return failure_ || nextWrite_ == submitted; });
            closing_ = true;
            workReady_.notify_all();
        }
        for (std::thread& worker : workers_) worker.join();
        workers_.clear();
        progress_.finish();
        // failure_ is read after the joins, so no worker can still change it.
        if (failure_) throw ScanError(*failure_);
    }

    void setFirst(long seq) { nextWrite_ = seq; }
    long errors() const { return errors_; }
    long written() const { return written_; }
    CsvOutput& output() { return *output_; }
    CsvOutput* energies() { return energies_.get(); }

    ~Pipeline() {
        if (!workers_.empty()) {
            {
                std::lock_guard lock(mutex_);
                closing_ = true;
                // Marking the pipeline failed makes the workers drop the still queued jobs without
                // computing them, so the joins below do not wait for a full queue.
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
                // A worker returns only when the queue is empty, so jobs queued before closing are
                // still taken.
                if (queue_.empty()) return;
                job = std::move(queue_.front());
                queue_.pop_front();
                // After a failure, jobs are popped and dropped uncomputed.
                if (failure_) continue;
            }
            // The row is computed outside the lock so that workers run in parallel.
            Row row = computeRow(job, table_, options_);
            std::lock_guard lock(mutex_);
            done_.emplace(job.seq, std::move(row));
            drain();
            // Wakes submit and finish, which wait on nextWrite_ or failure_.
            spaceFree_.notify_all();
        }
    }

    // Under the lock: writes the rows that are next in order.
    void drain() {
        // Rows finished after a failure are discarded.
        if (failure_) {
            done_.clear();
            return;
        }
        bool wrote = false;
        try {
            // done_ is ordered by seq, so only its first entry can be the next row, and the loop
            // stops at the first gap. With nextWrite_ 5 and rows 5, 6 and 8 done, rows 5 and 6 are
            // written and row 8 waits for row 7.
            for (auto next = done_.begin(); next != done_.end() && next->first == nextWrite_; next = done_.begin()) {
                output_->write(next->second.text);
                if (energies_) energies_->write(next->second.energies);
                if (next->second.error) ++errors_;
                done_.erase(next);
                ++nextWrite_;
                ++written_;
                wrote = true;
            }
            // Flushed once per batch rather than once per row.
            if (wrote) {
                output_->flush();
                if (energies_) energies_->flush();
            }
        } catch (const ScanError& error) {
            // After a failed write, queued and held rows are dropped; the message makes submit
            // return false, and finish throws it.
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
    std::unique_ptr<CsvOutput> energies_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable workReady_, spaceFree_;
    std::deque<Job> queue_;
    // Finished rows not yet written, keyed by seq. submit keeps their seq below nextWrite_ +
    // window_, so at most window_ rows are held.
    std::map<long, Row> done_;
    long nextWrite_ = 0;
    long window_ = 16;
    long written_ = 0;
    // Rows kept at construction; they are subtracted so that the rate counts only rows computed in
    // this run.
    long base_ = 0;
    long errors_ = 0;
    bool closing_ = false;
    std::optional<std::string> failure_;
};

}  // namespace hifus::scan
