// A limit on how many station calls are in flight at once, shared by
// threads: a call takes a slot before it starts and gives it back when it
// ends, so that more threads than calls may work, the others writing what
// their calls brought. Thread-safe.
#ifndef ORVIM_ARCHIVE_CALL_SLOTS_H_
#define ORVIM_ARCHIVE_CALL_SLOTS_H_

#include <condition_variable>
#include <mutex>

namespace Ostrel::Support::Orvim::Archive {

class call_slots {
 public:
  // aSlots (at least 1) calls at once.
  explicit call_slots(unsigned aSlots) : free_(aSlots) {}
  call_slots(const call_slots&) = delete;
  call_slots& operator=(const call_slots&) = delete;

  // Waits until a slot is free and takes it.
  void take();

  // Gives back a slot that take gave.
  void give();

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  unsigned free_;
};

// Holds a slot of a call_slots while it lives.
class held_slot {
 public:
  explicit held_slot(call_slots& aSlots) : slots_(aSlots) { slots_.take(); }
  ~held_slot() { slots_.give(); }
  held_slot(const held_slot&) = delete;
  held_slot& operator=(const held_slot&) = delete;

 private:
  call_slots& slots_;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CALL_SLOTS_H_
