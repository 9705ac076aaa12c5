// The program entry: one command per process.
#include <iostream>

#include "cli/cli.h"
#include "log/log_guard.h"

int main(int argc, char** argv) {
  using Ostrel::Support::cli_request;
  using Ostrel::Support::cli_response;

  const cli_request request = cli_request::create(argc, argv, nullptr);
  log_guard logGuard(request.getLogName().c_str(), request.getLogLevel(), 0);
  cli_response response = cli_response::fail_internal("FAIL\n", "");
  return response.render(std::cout, std::cerr);
}
