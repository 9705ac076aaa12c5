// A request that orvim-archive cannot serve as given, with what is missing
// or wrong in a few words ("ROOT_DIR is not set", "unknown option paralel"):
// the program prints them before its usage text and ends with 64.
#ifndef ORVIM_ARCHIVE_USAGE_ERROR_H_
#define ORVIM_ARCHIVE_USAGE_ERROR_H_

#include <string>
#include <utility>

#include "core/errors.h"

namespace Ostrel::Support::Orvim::Archive {

class usage_error : public external_error {
 public:
  explicit usage_error(std::string aProblem) : problem_(std::move(aProblem)) {}
  // What is missing or wrong, without a line feed.
  const std::string& problem() const { return problem_; }

 private:
  std::string problem_;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_USAGE_ERROR_H_
