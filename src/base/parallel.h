#pragma once

#include <cstddef>
#include <functional>

namespace kov {

/// How many threads a loop started by this thread may use: one per processor, unless a WorkerLimit says less, or the
/// loop that this thread works for was allowed less.
size_t worker_count();

/// Calls body(i) for every i below count, on the process's worker threads and the calling one, and waits.
///
/// Indexes are handed out one at a time in rising order, so each should be worth a microsecond or more. Loops may
/// nest, and several threads may run loops at once. When a body throws, no further index starts and the caller gets
/// the exception of the lowest index.
void parallel_for(size_t count, const std::function<void(size_t index)>& body);

/// Calls body(begin, end) for each run of `chunk` indexes; the last may be shorter. The runs do not depend on the
/// number of threads.
void parallel_chunks(size_t count, size_t chunk, const std::function<void(size_t begin, size_t end)>& body);

/// While it lives, loops started by this thread use at most so many threads, together with the loops nested in them.
class WorkerLimit {
public:
    explicit WorkerLimit(size_t threads);
    ~WorkerLimit();
    WorkerLimit(const WorkerLimit&) = delete;
    WorkerLimit& operator=(const WorkerLimit&) = delete;

private:
    size_t previous_;
};

}  // namespace kov
