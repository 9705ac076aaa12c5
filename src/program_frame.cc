/*
 * Runs one activation of a program with the memory policy and the log in place, and renders
 * exactly one response, the caller's failure response when the activation throws.
 */
#include "src/program_frame.h"

#include <exception>
#include <iostream>

#include "core/errors.h"
#include "log/log.h"
#include "log/log_guard.h"
#include "src/memory_policy.h"

namespace Ostrel::Support::Orvim {

int ProgramFrame__Run(
    int aArgc, char** aArgv, const cli_response& aFailure,
    const std::function<cli_response(const cli_request&)>& aActivate,
    std::optional<int> aMaxLevel) {
  MemoryPolicy__Apply();
  const cli_request request = cli_request::create(aArgc, aArgv, nullptr);
  log_guard logGuard(request.getLogName().c_str(),
                     aMaxLevel.value_or(request.getLogLevel()), 0);
  // The assignment below takes effect only when aActivate returns, so both handlers can fall
  // through and leave aFailure to be rendered.
  cli_response response = aFailure;
  try {
    response = aActivate(request);
  } catch (const generic_error&) {
    // The code that threw has logged why.
  } catch (const std::exception& e) {
    LOG_WRITE(LOG_ERROR, "fail: exception <%s>", e.what());
  }
  return response.render(std::cout, std::cerr);
}

}  // namespace Ostrel::Support::Orvim
