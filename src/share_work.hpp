#pragma once

#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace hifus {

// Calls work(thread, item) for every item in [0, count) on up to `threads`
// threads, the calling one among them; each thread takes the next item not
// yet taken, so items must not depend on each other. A thread that cannot be
// started is done without: those running share out the rest. Returns when
// every item is done.
template <class Work>
void shareWork(std::size_t count, std::size_t threads, Work&& work) {
    std::atomic<std::size_t> next{0};
    const auto loop = [&](std::size_t thread) {
        for (std::size_t k = next.fetch_add(1, std::memory_order_relaxed); k < count;
             k = next.fetch_add(1, std::memory_order_relaxed)) {
            work(thread, k);
        }
    };
    std::vector<std::jthread> helpers;
    if (threads > 1) helpers.reserve(threads - 1);
    for (std::size_t i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back([&loop, i] { loop(i); });
        } catch (const std::system_error&) {
            break;
        }
    }
    loop(0);
}

}  // namespace hifus
