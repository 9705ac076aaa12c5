// The station API: the program's only road to the station.
//
// Every operation is const, runs on the caller's thread and makes blocking
// calls to the station; it returns true when it has done its whole job and
// false after a failure that it has already logged. The info report and the
// image listing print their text on standard output themselves.
#ifndef ORVIM_SRC_KELTO_KELTO_API_H_
#define ORVIM_SRC_KELTO_KELTO_API_H_

#include <cstdint>
#include <memory>

namespace Ostrel::Support::Orvim::Wim {

class api_like {
 public:
  virtual ~api_like() = default;

  // Stores every vehicle event of the window [aTimeFrom, aTimeTo] (seconds
  // since the Unix epoch), with its images, in a directory of its own under
  // the output root. Throws internal_error when a file cannot be written.
  virtual bool loadEvents(uint64_t aTimeFrom, uint64_t aTimeTo) const = 0;

  // Prints the list of the images of event anEventId, one line per image.
  virtual bool loadEventImage(uint64_t anEventId) const = 0;

  // Prints the station's identity, position, lanes and last vehicle as one
  // line of JSON-like text.
  virtual bool getInfo() const = 0;
};

using api_sp_t = std::shared_ptr<api_like>;

// Creates the station API from the environment: RPC_TARGET (required; its
// absence throws external_error) names the station, ROOT_DIR (default
// "/home/user/orvim-cli/") the output root, which is created. No call is
// made to the station here.
api_sp_t Api__Create();

}  // namespace Ostrel::Support::Orvim::Wim

#endif  // ORVIM_SRC_KELTO_KELTO_API_H_
