// orvim-archive's entry: one command per process.
#include <exception>
#include <iostream>

#include "archive/archive_engine.h"
#include "cli/cli.h"
#include "core/errors.h"
#include "log/log.h"
#include "log/log_guard.h"
#include "src/memory_policy.h"

int main(int argc, char** argv) {
  using Ostrel::Support::cli_request;
  using Ostrel::Support::cli_response;
  namespace Orvim = Ostrel::Support::Orvim;

  Orvim::MemoryPolicy__Apply();
  const cli_request request = cli_request::create(argc, argv, nullptr);
  log_guard logGuard(request.getLogName().c_str(), request.getLogLevel(), 0);
  cli_response response = cli_response::fail_internal("", "");
  try {
    Orvim::Archive::archive_engine engine;
    response = engine.activate(request);
  } catch (const Ostrel::generic_error&) {
    // The code that threw has logged why.
  } catch (const std::exception& e) {
    LOG_WRITE(LOG_ERROR, "fail: exception <%s>", e.what());
  }
  return response.render(std::cout, std::cerr);
}
