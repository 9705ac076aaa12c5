// The program's command engine: maps each command name to its handlers and
// turns one request into one response.
#ifndef ORVIM_SRC_CLI_ENGINE_H_
#define ORVIM_SRC_CLI_ENGINE_H_

#include <string>

#include "cli/cli.h"
#include "src/kelto/kelto_api.h"

namespace Ostrel::Support::Orvim {

// The services that command handlers may use. Copies share the one station
// API object.
struct service_pack {
  Wim::api_sp_t kelto_;  // the station API
};

// Answers "get-info", "load-events <min-ts> <max-ts>" and
// "load-images <event-id>". Not thread-safe beyond what its station API
// allows; the action table it builds on the first call is shared and never
// changes.
class cli_engine : public cli_engine_like {
 public:
  explicit cli_engine(service_pack aServicePack);
  ~cli_engine() override = default;

  // The three usage lines, each ended by a line feed.
  std::string usage() override;

  // Runs the first handler of the command named by the first argument that
  // accepts the request and returns its response unchanged. A missing or
  // unknown command, a request that every handler declines, or an
  // external_error from a handler gives the usage text with status 64.
  // internal_error and standard exceptions pass through.
  cli_response activate(const cli_request& aRequest) override;

 private:
  service_pack service_pack_;
};

}  // namespace Ostrel::Support::Orvim

#endif  // ORVIM_SRC_CLI_ENGINE_H_
