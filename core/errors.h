// The error kinds of the system. None carries a message: the code that
// throws writes the reason to the log first.
#ifndef ORVIM_CORE_ERRORS_H_
#define ORVIM_CORE_ERRORS_H_

#include <exception>

namespace Ostrel {

// Base of every error kind.
class generic_error : public std::exception {};

// A failure inside the program (a file that cannot be written, a converter
// that cannot be opened).
class internal_error : public generic_error {};

// A file or directory that could not be read or written, with the system's
// error number, so that the reason can be told to an operator in a word.
class file_error : public internal_error {
 public:
  explicit file_error(int aCode) : code_(aCode) {}
  // The errno of the call that failed.
  int code() const { return code_; }

 private:
  int code_;
};

// A request or environment that cannot be served.
class external_error : public generic_error {};

// Something looked up is not there; also how a command handler declines a
// request.
class not_found_error : public external_error {};

// Malformed name-value text.
class params_error : public external_error {};

}  // namespace Ostrel

#endif  // ORVIM_CORE_ERRORS_H_
