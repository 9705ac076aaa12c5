// How a failed file operation ends the work at hand: logged with the
// system's reason, then thrown with its error number (file_error), so that a
// caller can tell an operator in a word why files could not be written.
#ifndef ORVIM_SRC_KELTO_FILE_FAILURE_H_
#define ORVIM_SRC_KELTO_FILE_FAILURE_H_

#include <string>

namespace Ostrel::Support::Orvim::Wim {

// Logs "fail: <aCall> <aPath> (<strerror(errno)>)" at level 1 and throws
// file_error with errno as it was on entry.
[[noreturn]] void FileFailure__Throw(const char* aCall,
                                     const std::string& aPath);

}  // namespace Ostrel::Support::Orvim::Wim

#endif  // ORVIM_SRC_KELTO_FILE_FAILURE_H_
