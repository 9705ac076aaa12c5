// The record of the requests a simulated station received: kept in memory
// and, when a file is named, appended to it as one JSON line per request.
// Thread-safe: requests may be added from any number of threads.
#ifndef ORVIM_TOOLS_STATION_SIM_REQUEST_RECORD_H_
#define ORVIM_TOOLS_STATION_SIM_REQUEST_RECORD_H_

#include <google/protobuf/message.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace station_sim {

// A request as the station received it.
struct recorded_request {
  // "GetInfo", "GetLatestVehicleEvents" or "LoadVehicleEventImages".
  std::string method;
  // The request message, serialized (parse with ParseFromString).
  std::string wire;
  // The line written to the record file, without its line feed.
  std::string json;
};

class request_record {
 public:
  // Records in memory only when aPath is empty; otherwise also appends to
  // the file at aPath, which is created when missing. Throws
  // std::runtime_error when the file cannot be opened.
  explicit request_record(const std::string& aPath);
  request_record(const request_record&) = delete;
  request_record& operator=(const request_record&) = delete;

  // Records aRequest, received as a call of aMethod. The file's line is
  // {"method":<aMethod>,"request":<aRequest as JSON>}, with the protocol's
  // field names, flushed at once; "request" is null when aRequest has no
  // JSON form (a timestamp beyond the year 9999).
  void Add(const std::string& aMethod,
           const google::protobuf::Message& aRequest);

  // Returns every request recorded so far, in the order they were added.
  std::vector<recorded_request> All() const;

 private:
  mutable std::mutex mutex_;
  std::vector<recorded_request> requests_;
  std::ofstream file_;
};

}  // namespace station_sim

#endif  // ORVIM_TOOLS_STATION_SIM_REQUEST_RECORD_H_
