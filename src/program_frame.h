// The frame of one run of a program of the project: the memory policy, the
// request from the command line, the log, one response rendered.
#ifndef ORVIM_SRC_PROGRAM_FRAME_H_
#define ORVIM_SRC_PROGRAM_FRAME_H_

#include <functional>
#include <optional>

#include "cli/cli.h"

namespace Ostrel::Support::Orvim {

// Applies the memory policy, builds the request from aArgc and aArgv (no
// environment), opens the log named after the program file, and renders
// what aActivate returns for the request: on standard error and standard
// output, returning its status. When aActivate throws, aFailure is rendered
// instead; an exception that is not one of the project's error kinds is
// logged as "fail: exception <%s>" (the code that throws an error kind has
// logged why). The log is closed after the response is rendered. It keeps
// the levels 1 (error) to aMaxLevel, or to the request's level when
// aMaxLevel is not given.
int ProgramFrame__Run(
    int aArgc, char** aArgv, const cli_response& aFailure,
    const std::function<cli_response(const cli_request&)>& aActivate,
    std::optional<int> aMaxLevel = std::nullopt);

}  // namespace Ostrel::Support::Orvim

#endif  // ORVIM_SRC_PROGRAM_FRAME_H_
