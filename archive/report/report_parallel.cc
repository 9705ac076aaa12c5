#include "archive/report/report_parallel.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {

void ReportParallel__Each(size_t aCount,
                          const std::function<void(size_t)>& aWork) {
  // Twice as many threads as cores: a thread that waits for a file to be
  // read from the disk leaves its core to another.
  const size_t threads = std::min<size_t>(
      {aCount, 2 * std::max(1u, std::thread::hardware_concurrency()), 8});
  // The program keeps one heap for all its threads (src/memory_policy.h);
  // the workers allocate much (pages, sheets, records) and would wait on
  // one another for it. A heap per worker lets them run side by side.
  mallopt(M_ARENA_MAX, static_cast<int>(threads));
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr first;
  std::mutex firstLock;
  const auto work = [&]() {
    for (size_t i = next++; i < aCount && !failed; i = next++) {
      try {
        aWork(i);
      } catch (...) {
        const std::lock_guard<std::mutex> hold(firstLock);
        if (!first) first = std::current_exception();
        failed = true;
      }
    }
  };
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  if (first) std::rethrow_exception(first);
}

}  // namespace Ostrel::Support::Orvim::Archive
