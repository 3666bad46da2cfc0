/*
 * Draws a one-line counter of written reactions on standard error, with a rate and, when the total
 * is known, the seconds left. When disabled, every call returns at once. update redraws after rows
 * are written, and finish erases the line.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

namespace hifus::scan {

// One progress line on a terminal, rewritten in place at most a few times a second.
class Progress {
public:
    Progress(bool enabled, std::optional<long> total) : enabled_(enabled), total_(total) {}

    void update(long done, long computed, bool force = false) {
        if (!enabled_) return;
        const auto now = std::chrono::steady_clock::now();
        // Redraws at most once per 250 ms unless forced.
        if (!force && now - shown_ < std::chrono::milliseconds(250)) return;
        shown_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        // The rate uses `computed`, not `done`, so kept rows do not inflate it. With 120 rows
        // computed in 60 s, the rate is 2.0/s, and 100 rows left shows 50 s.
        const double rate = seconds > 0 ? computed / seconds : 0.0;
        char text[160];
        if (total_) {
            const long left = std::max(0L, *total_ - done);
            const double eta = rate > 0 ? left / rate : 0.0;
            // `\r` returns to the start of the line, and `\033[K` erases what remains of a longer
            // earlier line.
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

}  // namespace hifus::scan
