#pragma once

#include <cstddef>
#include <functional>

namespace brenlix {

// Runs job(0) ... job(count - 1) on at most `width` threads (0: a small
// default) and returns when all are done. A job that throws is caught and
// reported through `onFailure` with its index; nothing escapes a worker.
void runBounded(std::size_t count, std::size_t width, const std::function<void(std::size_t)>& job,
                const std::function<void(std::size_t)>& onFailure = {});

// The default width: one thread per core, at most eight (the walk of a
// warm tree still gains up to there), never more than the machine has.
std::size_t defaultSizingWidth();

}  // namespace brenlix
