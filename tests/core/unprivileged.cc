/*
 * Runs a call with permission bits in force: a root process forks a child that drops its rights
 * and hands the result back, negated, as its exit status.
 */
#include "tests/core/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvim_test {

namespace {

// Outside the statuses 0 to 127 that results map to.
constexpr int kCannotDrop = 255;

}  // namespace

std::optional<int> RunUnprivileged(const std::function<int()>& aCall) {
  if (geteuid() != 0) return aCall();
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    // Groups go first, since after setuid the process may no longer change them.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
        setuid(kNobody) != 0) {
      _exit(kCannotDrop);
    }
    _exit(-aCall());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return std::nullopt;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  if (WEXITSTATUS(status) == kCannotDrop) return std::nullopt;
  return -WEXITSTATUS(status);
}

}  // namespace orvim_test
