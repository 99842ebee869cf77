/*
 * Spreads numbered jobs over a bounded set of threads that draw indexes from one shared counter.
 * The calling thread works too, so the list is finished even when no extra thread can be started.
 */
#include "BrenlixCore/Cleanup/SizingPool.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace brenlix {

// An unknown core count (0) gives 1; 16 cores give 8.
std::size_t defaultSizingWidth() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores == 0 ? 1 : cores, 1, 8);
}

void runBounded(std::size_t count, std::size_t width, const std::function<void(std::size_t)>& job,
                const std::function<void(std::size_t)>& onFailure) {
    if (count == 0) return;
    if (width == 0) width = defaultSizingWidth();
    width = std::min(width, count);

    std::atomic<std::size_t> next{0};
    auto worker = [&]() noexcept {
        // fetch_add hands out each index once, so no two workers run the same job.
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            try {
                job(i);
            } catch (...) {
                try {
                    if (onFailure) onFailure(i);
                } catch (...) {}
            }
        }
    };

    std::vector<std::thread> threads;
    threads.reserve(width - 1);
    for (std::size_t t = 1; t < width; ++t) {
        try {
            threads.emplace_back(worker);
        } catch (...) {
            break;  // fewer threads; the caller's own thread still works through the list
        }
    }
    worker();
    // The workers use this function's locals by reference, so it must not return before they end.
    for (std::thread& thread : threads) thread.join();
}

}  // namespace brenlix
