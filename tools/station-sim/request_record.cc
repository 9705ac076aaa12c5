/*
 * Turns a request into its wire bytes and JSON line before taking the lock, then writes the line
 * and stores the record under it, so the file and the vector keep the same order.
 */
#include "tools/station-sim/request_record.h"

#include <google/protobuf/util/json_util.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace station_sim {

namespace {

std::string _T_json_line(const std::string& aMethod,
                         const google::protobuf::Message& aRequest) {
  google::protobuf::util::JsonPrintOptions options;
  options.preserve_proto_field_names = true;
  std::string request;
  if (!google::protobuf::util::MessageToJsonString(aRequest, &request, options)
           .ok()) {
    // Replaces whatever a failed conversion left in the string, so the line stays valid JSON.
    request = "null";
  }
  // Method names are plain identifiers: nothing to escape.
  return "{\"method\":\"" + aMethod + "\",\"request\":" + request + "}";
}

}  // namespace

request_record::request_record(const std::string& aPath) {
  // file_ stays closed, which is what Add tests before writing.
  if (aPath.empty()) return;
  file_.open(aPath, std::ios::out | std::ios::app | std::ios::binary);
  if (!file_) {
    throw std::runtime_error("cannot open record file " + aPath + ": " +
                             std::strerror(errno));
  }
}

void request_record::Add(const std::string& aMethod,
                         const google::protobuf::Message& aRequest) {
  recorded_request request{aMethod, aRequest.SerializeAsString(),
                           _T_json_line(aMethod, aRequest)};
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_.is_open()) file_ << request.json << '\n' << std::flush;
  // The move comes last because the line above still reads request.json.
  requests_.push_back(std::move(request));
}

std::vector<recorded_request> request_record::All() const {
  // Copying under the lock keeps a concurrent Add from reallocating the vector meanwhile.
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

}  // namespace station_sim
