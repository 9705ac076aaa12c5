#include "cli/cli.h"

#include <utility>

#include "core/errors.h"
#include "core/text.h"

namespace Ostrel::Support {

namespace {

// The file name of aPath (after its last '/' or '\\') up to its last '.'.
// A name whose only '.' is its first character is kept whole.
std::string _T_get_filestem(const std::string& aPath) {
  const std::string::size_type slash = aPath.find_last_of("/\\");
  const std::string name =
      slash == std::string::npos ? aPath : aPath.substr(slash + 1);
  const std::string::size_type dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

}  // namespace

cli_request::cli_request(std::string aPath, std::vector<std::string> aArgs,
                         std::map<std::string, std::string> aEnv)
    : path_(std::move(aPath)), args_(std::move(aArgs)), env_(std::move(aEnv)) {}

cli_request cli_request::create(int aArgc, char** aArgv, char** aEnvp) {
  std::vector<std::string> args;
  if (aArgc > 1) {
    args.reserve(static_cast<size_t>(aArgc) - 1);
    for (int i = 1; i < aArgc; ++i) args.emplace_back(aArgv[i]);
  }
  std::map<std::string, std::string> env;
  if (aEnvp != nullptr) {
    for (char** entry = aEnvp; *entry != nullptr; ++entry) {
      std::vector<std::string> segments;
      TextSplit(*entry, '=', segments);
      if (segments.size() < 2) continue;
      env.emplace(std::move(segments[0]), std::move(segments[1]));
    }
  }
  std::string path = aArgc > 0 && aArgv[0] != nullptr ? aArgv[0] : "";
  return cli_request(std::move(path), std::move(args), std::move(env));
}

std::string cli_request::getLogName() const { return _T_get_filestem(path_); }

int cli_request::getLogLevel() const { return 4; }

void cli_request::assert_args(size_t aCount) const {
  if (args_.size() != aCount) throw not_found_error();
}

void cli_request::assert_min_args(size_t aCount) const {
  if (args_.size() < aCount) throw not_found_error();
}

void cli_request::assert_max_args(size_t aCount) const {
  if (args_.size() > aCount) throw not_found_error();
}

void cli_request::assert_arg(size_t aPosition,
                             const std::string& aValue) const {
  if (aPosition >= args_.size() || args_[aPosition] != aValue) {
    throw not_found_error();
  }
}

void cli_request::assert_env(const std::string& aName) const {
  if (env_.find(aName) == env_.end()) throw not_found_error();
}

cli_response::cli_response(int aStatus, std::string aStdout,
                           std::string aStderr)
    : stdout_(std::move(aStdout)),
      stderr_(std::move(aStderr)),
      status_(aStatus) {}

cli_response cli_response::done(std::string aStdout, std::string aStderr) {
  return cli_response(0, std::move(aStdout), std::move(aStderr));
}

cli_response cli_response::fail_external(std::string aStdout,
                                         std::string aStderr) {
  return cli_response(64, std::move(aStdout), std::move(aStderr));
}

cli_response cli_response::fail_internal(std::string aStdout,
                                         std::string aStderr) {
  return cli_response(70, std::move(aStdout), std::move(aStderr));
}

int cli_response::render(std::ostream& aOut, std::ostream& aErr) const {
  if (!stderr_.empty()) aErr << stderr_;
  if (!stdout_.empty()) aOut << stdout_;
  return status_;
}

// Named parameters. Not declared in the header: the programs that decode
// name=value arguments declare it themselves.
//
// Adds every argument from aCliArgsBegin up to aCliArgsEnd, decoded as
// name=value (see TextDecodeParamValue), to aCliParams: a new name with a
// list of just its value, a known name by appending the value to its list.
// Entries held before the call remain.
void Cli__DecodeParams(
    cli_params_t& aCliParams,
    const std::vector<std::string>::const_iterator& aCliArgsBegin,
    const std::vector<std::string>::const_iterator& aCliArgsEnd) {
  for (auto arg = aCliArgsBegin; arg != aCliArgsEnd; ++arg) {
    std::string name;
    std::string value;
    TextDecodeParamValue(*arg, name, value, '=');
    const auto known = aCliParams.find(name);
    if (known != aCliParams.end()) {
      known->second.push_back(std::move(value));
    } else {
      aCliParams.emplace(std::move(name),
                         std::list<std::string>{std::move(value)});
    }
  }
}

}  // namespace Ostrel::Support
