// A queue of at most a fixed number of items between threads: producers
// wait while it is full, consumers while it is empty, and closing it ends
// both waits. Thread-safe.
#ifndef ORVIM_ARCHIVE_BOUNDED_QUEUE_H_
#define ORVIM_ARCHIVE_BOUNDED_QUEUE_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

namespace Ostrel::Support::Orvim::Archive {

template <class aItem>
class bounded_queue {
 public:
  // A queue that holds at most aCapacity (at least 1) items.
  explicit bounded_queue(size_t aCapacity) : capacity_(aCapacity) {}
  bounded_queue(const bounded_queue&) = delete;
  bounded_queue& operator=(const bounded_queue&) = delete;

  // Adds aItem once there is room. Returns false, dropping aItem, when the
  // queue is closed.
  bool push(aItem aValue) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return closed_ || items_.size() < capacity_; });
    if (closed_) return false;
    items_.push_back(std::move(aValue));
    ready_.notify_one();
    return true;
  }

  // Takes the oldest item into *aValue once there is one. Returns false when
  // the queue is closed and empty.
  bool pop(aItem* aValue) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return closed_ || !items_.empty(); });
    if (items_.empty()) return false;
    *aValue = std::move(items_.front());
    items_.pop_front();
    room_.notify_one();
    return true;
  }

  // Refuses every later push; the items held can still be taken.
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    room_.notify_all();
    ready_.notify_all();
  }

 private:
  const size_t capacity_;
  std::mutex mutex_;
  std::condition_variable room_;
  std::condition_variable ready_;
  std::deque<aItem> items_;
  bool closed_ = false;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_BOUNDED_QUEUE_H_
