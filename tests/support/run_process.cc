/*
 * Spawns a child process, drains its output streams through one poll loop and then reaps it. The
 * two runners differ in what they make for standard error, a pipe or a pseudo-terminal, and hand
 * both ends to _T_run, which closes them. A failure to launch is thrown, whereas the child's own
 * failure comes back in the status.
 */
#include "tests/support/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace orvim_test {

namespace {

// The test process's environment with aEnv applied, as NAME=value strings.
std::vector<std::string> _T_child_env(const env_changes_t& aEnv) {
  // Every name in aEnv is dropped from the inherited entries first and only those with a value are
  // added back, so a change never leaves a duplicate: A=1 with A changed to 2 gives just A=2, and
  // with nullopt no A at all.
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const std::string name = text.substr(0, text.find('='));
    if (aEnv.count(name) == 0) env.push_back(text);
  }
  for (const auto& [name, value] : aEnv) {
    if (value) env.push_back(name + "=" + *value);
  }
  return env;
}

// The pointers borrow the strings' buffers, so aStrings must outlive them and stay unchanged until
// the spawn. The closing null marks the end of the array for posix_spawn.
std::vector<char*> _T_pointers(std::vector<std::string>& aStrings) {
  std::vector<char*> pointers;
  for (std::string& s : aStrings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs aArgv with the environment changed by aEnv, its standard error the
// write end aErrWrite, its standard output too when aOutToErr, and
// collects what it writes; aErrRead is the read end. Both ends are closed
// on return.
process_result _T_run(const std::vector<std::string>& aArgv,
                      const env_changes_t& aEnv, int aErrRead, int aErrWrite,
                      bool aOutToErr = false) {
  std::vector<std::string> args(aArgv);
  std::vector<std::string> env = _T_child_env(aEnv);
  std::vector<char*> argPointers = _T_pointers(args);
  std::vector<char*> envPointers = _T_pointers(env);

  int outPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) {
    close(aErrRead);
    close(aErrWrite);
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The copies made by dup2 lack the close-on-exec flag, so the child keeps 1 and 2 while the
  // original descriptors close by themselves.
  posix_spawn_file_actions_adddup2(&actions, aOutToErr ? aErrWrite : outPipe[1],
                                   1);
  posix_spawn_file_actions_adddup2(&actions, aErrWrite, 2);
  pid_t pid;
  const int spawned = posix_spawn(&pid, args[0].c_str(), &actions, nullptr,
                                  argPointers.data(), envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must let go of its write ends here: while it held one, the read loop below would
  // never see the end of that stream.
  close(outPipe[1]);
  close(aErrWrite);
  if (spawned != 0) {
    close(outPipe[0]);
    close(aErrRead);
    throw std::runtime_error("posix_spawn failed: " +
                             std::string(strerror(spawned)));
  }

  process_result result;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {aErrRead, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buffer[65536];
  // Both streams are drained before waitpid, since a child blocked on a full pipe would never
  // exit. With aOutToErr nobody writes to outPipe, so it ends at once and result.out stays empty.
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // A terminal whose other end is closed answers EIO: its end too.
        close(fds[i].fd);
        // poll skips negative descriptors, which keeps the other stream at its index.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    // A child killed by SIGKILL (9) gives 137.
    result.status = 128 + WTERMSIG(wstatus);
  }
  return result;
}

}  // namespace

process_result RunProcess(const std::vector<std::string>& aArgv,
                          const env_changes_t& aEnv) {
  int errPipe[2];
  if (pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  return _T_run(aArgv, aEnv, errPipe[0], errPipe[1]);
}

process_result RunProcessOnTerminal(const std::vector<std::string>& aArgv,
                                    const env_changes_t& aEnv, bool aBoth,
                                    unsigned short aColumns) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = aColumns;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed: " + std::string(strerror(errno)));
  }
  // openpty takes no close-on-exec flag, so it is set on both ends afterwards.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  return _T_run(aArgv, aEnv, master, slave, aBoth);
}

void Preload(env_changes_t* aEnv, const std::string& aLibraries) {
  (*aEnv)["LD_PRELOAD"] = aLibraries;
  // The options come from the test process's environment, so an ASAN_OPTIONS entry already in aEnv
  // is replaced.
  const char* asan = getenv("ASAN_OPTIONS");
  (*aEnv)["ASAN_OPTIONS"] =
      std::string(asan ? asan : "") + ":verify_asan_link_order=0";
}

}  // namespace orvim_test
