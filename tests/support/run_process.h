// Runs a program as a child process and collects what it wrote.
#ifndef ORVIM_TESTS_SUPPORT_RUN_PROCESS_H_
#define ORVIM_TESTS_SUPPORT_RUN_PROCESS_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvim_test {

struct process_result {
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
  int status = -1;  // exit status, or 128 + signal number
};

// Environment changes for the child: a value sets the variable, nullopt
// removes it. Everything else is inherited from the test process.
using env_changes_t = std::map<std::string, std::optional<std::string>>;

// Runs aArgv (aArgv[0] is the program's path and also its argument 0) with
// the environment changed by aEnv and standard input from /dev/null, waits
// for it and returns its output and status.
process_result RunProcess(const std::vector<std::string>& aArgv,
                          const env_changes_t& aEnv = {});

// Runs aArgv as RunProcess does, but with standard error on a new
// pseudo-terminal of aColumns columns, and standard output too when
// aBoth (it stays a pipe otherwise): err holds every byte that the terminal
// received.
process_result RunProcessOnTerminal(const std::vector<std::string>& aArgv,
                                    const env_changes_t& aEnv = {},
                                    bool aBoth = false,
                                    unsigned short aColumns = 200);

// Changes aEnv so that the program loads the libraries aLibraries (paths
// separated by ":") before any other, as LD_PRELOAD does, also when it is
// built with the address sanitizer, whose runtime would rather be first.
void Preload(env_changes_t* aEnv, const std::string& aLibraries);

}  // namespace orvim_test

#endif  // ORVIM_TESTS_SUPPORT_RUN_PROCESS_H_
