// The command-line framework: one invocation of the program (cli_request),
// one command result (cli_response), the interface of a command engine
// (cli_engine_like) and the table of named parameters (cli_params_t).
//
// Requests and responses are plain values without shared state; a request
// never changes after it is built and may be read from any thread.
#ifndef ORVIM_CLI_CLI_H_
#define ORVIM_CLI_CLI_H_

#include <cstddef>
#include <list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace Ostrel::Support {

// One invocation: the program path, the positional arguments and the
// environment. The argument checks throw a default-constructed
// not_found_error, write no log and change nothing.
class cli_request {
 public:
  cli_request(std::string aPath, std::vector<std::string> aArgs,
              std::map<std::string, std::string> aEnv);

  // Builds a request from the process's argument vector and an environment
  // vector (may be null). Each environment entry is split on '=' with empty
  // segments dropped: the first segment is the name, the second the value
  // (A=B=C stores A with the value B); the first entry of a name wins and
  // entries that split into fewer than two segments are skipped.
  static cli_request create(int aArgc, char** aArgv, char** aEnvp);

  // Returns the log's name: the program file's name without its last
  // extension (everything after the last '/' or '\\', up to the last '.').
  std::string getLogName() const;

  // Returns the log's maximum level: always 4 (debug).
  int getLogLevel() const;

  // Throws not_found_error unless args_ holds exactly aCount elements.
  void assert_args(size_t aCount) const;
  // Throws not_found_error if args_ holds fewer than aCount elements.
  void assert_min_args(size_t aCount) const;
  // Throws not_found_error if args_ holds more than aCount elements.
  void assert_max_args(size_t aCount) const;
  // Throws not_found_error unless args_ has an element at aPosition equal,
  // byte for byte, to aValue.
  void assert_arg(size_t aPosition, const std::string& aValue) const;
  // Throws not_found_error if env_ has no entry named aName.
  void assert_env(const std::string& aName) const;

  std::string path_;               // element 0 of the argument vector
  std::vector<std::string> args_;  // the remaining elements, in order
  std::map<std::string, std::string> env_;
};

// One command result: the texts for standard output and standard error and
// the exit status (0, 64 or 70).
class cli_response {
 public:
  explicit cli_response(int aStatus, std::string aStdout, std::string aStderr);

  // The command did its work: status 0.
  static cli_response done(std::string aStdout, std::string aStderr);
  // The request cannot be served: status 64.
  static cli_response fail_external(std::string aStdout, std::string aStderr);
  // The command failed inside the program: status 70.
  static cli_response fail_internal(std::string aStdout, std::string aStderr);

  // Writes the standard-error text (if any) to aErr, then the
  // standard-output text (if any) to aOut, adding nothing and flushing
  // nothing; returns the status whatever the streams did.
  int render(std::ostream& aOut, std::ostream& aErr) const;

 private:
  std::string stdout_;
  std::string stderr_;
  int status_;
};

// A command engine: turns one request into one response.
class cli_engine_like {
 public:
  virtual ~cli_engine_like() = default;
  // Returns the usage text.
  virtual std::string usage() = 0;
  // Returns the response to aRequest.
  virtual cli_response activate(const cli_request& aRequest) = 0;
};

// Named parameters: each name, in byte-wise order, with its values in the
// order they were given. Every list holds at least one value.
using cli_params_t = std::map<std::string, std::list<std::string>>;

}  // namespace Ostrel::Support

#endif  // ORVIM_CLI_CLI_H_
