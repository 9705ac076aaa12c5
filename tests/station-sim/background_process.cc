/*
 * Spawns a child process, pipes its standard output to the parent and tracks its end. Output
 * passes from the pipe into one buffer shared by the line reader and the read-to-end call, so
 * bytes read past one line serve the next call. The exit status is kept once the child has been
 * reaped, which tells later waits and the destructor that the process id is no longer theirs to
 * use.
 */
#include "tests/station-sim/background_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace orvim_test {

namespace {

using clock_type = std::chrono::steady_clock;

int _T_exit_status(int aWaitStatus) {
  // A child ended by SIGKILL (9) gives 137.
  return WIFEXITED(aWaitStatus) ? WEXITSTATUS(aWaitStatus)
                                : 128 + WTERMSIG(aWaitStatus);
}

}  // namespace

background_process::background_process(const std::vector<std::string>& aArgv) {
  std::vector<std::string> args(aArgv);
  std::vector<char*> pointers;
  // posix_spawn takes mutable char pointers, hence the copy; args must stay unchanged while these
  // pointers are in use.
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  int pipe_ends[2];
  // Close-on-exec keeps both original ends out of the child; the duplicate made on descriptor 1
  // does not inherit the flag.
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  const int spawned = posix_spawn(&pid_, args[0].c_str(), &actions, nullptr,
                                  pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end, reads would never see the end of the output.
  close(pipe_ends[1]);
  out_ = pipe_ends[0];
  if (spawned != 0) {
    // The destructor does not run when the constructor throws.
    close(out_);
    throw std::runtime_error("posix_spawn failed: " +
                             std::string(std::strerror(spawned)));
  }
}

background_process::~background_process() {
  if (!status_) {
    kill(pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
  }
  close(out_);
}

std::optional<std::string> background_process::ReadLine(
    std::chrono::milliseconds aTimeout) {
  const auto deadline = clock_type::now() + aTimeout;
  for (;;) {
    const size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - clock_type::now());
    // The buffer is searched first, so a zero timeout still returns a line that is already
    // buffered.
    if (left.count() <= 0) return std::nullopt;
    pollfd fd = {out_, POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char chunk[4096];
    const ssize_t got = read(out_, chunk, sizeof chunk);
    // An unfinished last line stays in buffer_, where ReadRest finds it.
    if (got <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<size_t>(got));
  }
}

std::string background_process::ReadRest() {
  char chunk[4096];
  ssize_t got;
  while ((got = read(out_, chunk, sizeof chunk)) > 0) {
    buffer_.append(chunk, static_cast<size_t>(got));
  }
  std::string rest;
  rest.swap(buffer_);
  return rest;
}

void background_process::Signal(int aSignal) { kill(pid_, aSignal); }

std::optional<int> background_process::Wait(
    std::chrono::milliseconds aTimeout) {
  const auto deadline = clock_type::now() + aTimeout;
  while (!status_) {
    int status;
    // A successful waitpid reaps the child and works only once, so the result is stored for later
    // calls.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = _T_exit_status(status);
    } else if (clock_type::now() >= deadline) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return status_;
}

}  // namespace orvim_test
