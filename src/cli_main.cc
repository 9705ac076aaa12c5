// The program entry: one command per process.
#include <utility>

#include "cli/cli.h"
#include "src/cli_engine.h"
#include "src/kelto/kelto_api.h"
#include "src/program_frame.h"

int main(int argc, char** argv) {
  using Ostrel::Support::cli_request;
  using Ostrel::Support::cli_response;
  namespace Orvim = Ostrel::Support::Orvim;

  // Every run creates the station API before the command is looked at.
  return Orvim::ProgramFrame__Run(
      argc, argv, cli_response::fail_internal("FAIL\n", ""),
      [](const cli_request& aRequest) {
        const Orvim::Wim::api_sp_t kelto = Orvim::Wim::Api__Create();
        Orvim::service_pack servicePack{kelto};
        Orvim::cli_engine engine(std::move(servicePack));
        return engine.activate(aRequest);
      });
}
