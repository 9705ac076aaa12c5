// A simulated weigh-in-motion station: serves the Kelto service from a
// scenario on a plaintext or TLS gRPC port, injects the scenario's faults and
// records every request. For the simulator program and for tests that run a
// station in-process. Brings in the scenario functions of scenario.h and
// recorded_request of request_record.h.
#ifndef ORVIM_TOOLS_STATION_SIM_STATION_SERVER_H_
#define ORVIM_TOOLS_STATION_SIM_STATION_SERVER_H_

#include <memory>
#include <string>
#include <vector>

#include "tools/station-sim/request_record.h"
#include "tools/station-sim/scenario.h"

namespace station_sim {

// The TLS identity of a station, in PEM. Without a certificate chain the
// station serves plaintext.
struct server_tls {
  std::string cert_chain_;   // the station's certificate, then its issuers
  std::string private_key_;  // the key of the certificate
  // When not empty, every client must present a certificate issued by one of
  // these roots.
  std::string client_roots_;
};

// A running station. Calls are served on gRPC's threads, several at once,
// while the object lives; its methods may be called from any thread.
// Messages of any size are accepted and sent.
class station_server {
 public:
  // Starts serving aScenario on aAddress ("127.0.0.1:0" picks a free port),
  // over TLS when aTls has a certificate chain; when aRecordPath is not
  // empty, appends each request as a JSON line to that file. The station
  // starts now: generated events without a window fill the 24 hours before
  // this second, and live events are counted from now. Throws
  // std::runtime_error when the scenario fails CheckScenario, the record file
  // cannot be opened or the address cannot be listened on (with the system's
  // reason when ListenProblem finds it, before the library tries; with TLS,
  // also when the library rejects the PEM of aTls).
  explicit station_server(const orvim::sim::Scenario& aScenario,
                          const std::string& aAddress = "127.0.0.1:0",
                          const std::string& aRecordPath = "",
                          const server_tls& aTls = {});
  // Stops the server: waiting calls end at once, running ones are finished.
  ~station_server();
  station_server(const station_server&) = delete;
  station_server& operator=(const station_server&) = delete;

  // Returns "<host>:<port>" it listens on, e.g. "127.0.0.1:43123".
  std::string address() const;

  // Returns all requests received so far, in order.
  std::vector<recorded_request> requests() const;

 private:
  struct impl;
  std::unique_ptr<impl> impl_;
};

}  // namespace station_sim

#endif  // ORVIM_TOOLS_STATION_SIM_STATION_SERVER_H_
