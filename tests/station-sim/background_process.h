// A program run in the background while a test talks to it, with its
// standard output read line by line.
#ifndef ORVIM_TESTS_STATION_SIM_BACKGROUND_PROCESS_H_
#define ORVIM_TESTS_STATION_SIM_BACKGROUND_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace orvim_test {

// Starts aArgv (aArgv[0] is the program's path) with standard input from
// /dev/null, standard output on a pipe and standard error inherited. A
// process still running when the object goes away is killed and reaped.
class background_process {
 public:
  explicit background_process(const std::vector<std::string>& aArgv);
  ~background_process();
  background_process(const background_process&) = delete;
  background_process& operator=(const background_process&) = delete;

  // Returns the next line of standard output without its line feed, or
  // nullopt when none is complete within aTimeout or the output has ended.
  std::optional<std::string> ReadLine(std::chrono::milliseconds aTimeout);

  // Returns what remains of standard output once the process closed it.
  std::string ReadRest();

  // Sends aSignal to the process.
  void Signal(int aSignal);

  // Waits at most aTimeout for the process to end; returns its exit status
  // (128 + signal number when a signal ended it), or nullopt when it is
  // still running.
  std::optional<int> Wait(std::chrono::milliseconds aTimeout);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::optional<int> status_;
};

}  // namespace orvim_test

#endif  // ORVIM_TESTS_STATION_SIM_BACKGROUND_PROCESS_H_
