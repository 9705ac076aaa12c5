// The progress line of this process: one line on standard error, drawn in
// place (progress_meter.h) while a long command works, and only when
// standard error is a terminal. Elsewhere, or once turned off, every call
// here does nothing: not a byte of progress reaches a pipe or a file, where
// scripts and timers rely on an empty standard error.
//
// Progress__Open is called once, before any thread starts; the other calls
// are safe from any thread.
#ifndef ORVIM_ARCHIVE_PROGRESS_PROGRESS_H_
#define ORVIM_ARCHIVE_PROGRESS_PROGRESS_H_

#include <cstdint>
#include <string>

namespace Ostrel::Support::Orvim::Archive {

// Gives the command aTask a progress line when aWanted and standard error
// is a terminal.
void Progress__Open(const std::string& aTask, bool aWanted);

// Starts a piece of work of aTotal units named aUnit ("events"), aTotal 0
// when not known, and shows it.
void Progress__Start(uint64_t aTotal, const std::string& aUnit);

// aCount more units done.
void Progress__Advance(uint64_t aCount = 1);

// The share of the work done, aDone of aTotal, when the units do not tell
// it: what the time left is reckoned from.
void Progress__Share(uint64_t aDone, uint64_t aTotal);

// aText shown at the end of the line.
void Progress__Note(const std::string& aText);

// Erases the line: the work is over.
void Progress__Finish();

// Held while a line is written to standard output: the progress line is
// erased first when both go to one terminal, and drawn again after.
class progress_pause {
 public:
  progress_pause();
  ~progress_pause();
  progress_pause(const progress_pause&) = delete;
  progress_pause& operator=(const progress_pause&) = delete;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_PROGRESS_PROGRESS_H_
