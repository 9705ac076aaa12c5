#include "archive/report/report_parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace Ostrel::Support::Orvim::Archive {

void ReportParallel__Each(size_t aCount,
                          const std::function<void(size_t)>& aWork) {
  const size_t threads = std::min<size_t>(
      {aCount, std::max(1u, std::thread::hardware_concurrency()), 8});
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
