// The program entry: one command per process.
#include <exception>
#include <iostream>
#include <utility>

#include "cli/cli.h"
#include "core/errors.h"
#include "log/log.h"
#include "log/log_guard.h"
#include "src/cli_engine.h"
#include "src/kelto/kelto_api.h"
#include "src/memory_policy.h"

int main(int argc, char** argv) {
  using Ostrel::Support::cli_request;
  using Ostrel::Support::cli_response;
  namespace Orvim = Ostrel::Support::Orvim;

  Orvim::MemoryPolicy__Apply();
  const cli_request request = cli_request::create(argc, argv, nullptr);
  log_guard logGuard(request.getLogName().c_str(), request.getLogLevel(), 0);
  cli_response response = cli_response::fail_internal("FAIL\n", "");
  try {
    const Orvim::Wim::api_sp_t kelto = Orvim::Wim::Api__Create();
    Orvim::service_pack servicePack{kelto};
    Orvim::cli_engine engine(std::move(servicePack));
    response = engine.activate(request);
  } catch (const Ostrel::generic_error&) {
    // The code that threw has logged why.
  } catch (const std::exception& e) {
    LOG_WRITE(LOG_ERROR, "fail: exception <%s>", e.what());
  }
  return response.render(std::cout, std::cerr);
}
