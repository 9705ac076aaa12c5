/*
 * Turns a request's words into one call on the station API and the call's yes or no into a
 * response. activate looks the first argument up in a fixed table and runs that command's handlers
 * in order. Each handler checks the request's shape before it converts operands and makes its
 * call, and a not_found_error moves the search on.
 */
#include "src/cli_engine.h"

#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim {

namespace {

// Turns the station API's yes or no into the command's response.
cli_response _T_response(bool aDone) {
  return aDone ? cli_response::done("", "")
               : cli_response::fail_internal("", "");
}

cli_response _T_get_info(const cli_request& aRequest,
                         const service_pack& aServicePack) {
  aRequest.assert_min_args(1);
  aRequest.assert_max_args(1);
  aRequest.assert_arg(0, "get-info");
  return _T_response(aServicePack.kelto_->getInfo());
}

cli_response _T_load_events(const cli_request& aRequest,
                            const service_pack& aServicePack) {
  aRequest.assert_min_args(3);
  aRequest.assert_max_args(3);
  aRequest.assert_arg(0, "load-events");
  // The command name is argument 0, so two operands make three arguments, counted before they are
  // indexed. stol throws std::invalid_argument for text with no leading number and
  // std::out_of_range beyond a long; activate catches neither.
  const int64_t minTs = std::stol(aRequest.args_[1]);
  const int64_t maxTs = std::stol(aRequest.args_[2]);
  return _T_response(aServicePack.kelto_->loadEvents(
      static_cast<uint64_t>(minTs), static_cast<uint64_t>(maxTs)));
}

cli_response _T_load_images(const cli_request& aRequest,
                            const service_pack& aServicePack) {
  aRequest.assert_min_args(2);
  aRequest.assert_max_args(2);
  aRequest.assert_arg(0, "load-images");
  const int64_t eventId = std::stol(aRequest.args_[1]);
  return _T_response(
      aServicePack.kelto_->loadEventImage(static_cast<uint64_t>(eventId)));
}

}  // namespace

cli_engine::cli_engine(service_pack aServicePack)
    : service_pack_(std::move(aServicePack)) {}

// Written by hand, apart from the table in activate: a new command must be added in both places.
std::string cli_engine::usage() {
  std::ostringstream out;
  out << "orvim-cli get-info"
      << "\n"
      << "orvim-cli load-events <min-ts> <max-ts>"
      << "\n"
      << "orvim-cli load-images <event-id>"
      << "\n";
  return out.str();
}

cli_response cli_engine::activate(const cli_request& aRequest) {
  using handler_t = cli_response (*)(const cli_request&, const service_pack&);
  // The value is a list so that several handlers can share one name, tried in list order; here
  // each list holds one.
  static const std::map<std::string, std::vector<handler_t>>
      actionToHandlersMap = {
          {"get-info", {_T_get_info}},
          {"load-events", {_T_load_events}},
          {"load-images", {_T_load_images}},
      };
  try {
    aRequest.assert_min_args(1);
    const auto row = actionToHandlersMap.find(aRequest.args_[0]);
    if (row != actionToHandlersMap.end()) {
      for (const handler_t handler : row->second) {
        try {
          // The first handler that returns ends the search, even when its response is a failure.
          return handler(aRequest, service_pack_);
        } catch (const not_found_error&) {
          // The handler declined: try the next one.
        }
      }
    }
    LOG_WRITE(LOG_ERROR, "fail: not_found_error");
    throw not_found_error();
  } catch (const external_error&) {
    return cli_response::fail_external(usage(), "");
  }
}

}  // namespace Ostrel::Support::Orvim
