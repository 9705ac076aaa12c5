/*
 * Writes a failed call's status as one error line.
 */
#include "src/kelto/call_failure.h"

#include "log/log.h"

namespace Ostrel::Support::Orvim::Wim {

void CallFailure__Log(const char* aFile, uint64_t aLine, const char* aFunction,
                      const char* aMethod, const grpc::Status& aStatus) {
  // LogWrite is called directly so that the line carries the caller's file, line and function.
  // Each %s stops at a NUL byte in the text.
  LogWrite(aFile, aLine, aFunction, LOG_ERROR,
           "fail: %s error-code <%d> (error-text:<%s>, error-info:<%s>)",
           aMethod, static_cast<int>(aStatus.error_code()),
           aStatus.error_message().c_str(), aStatus.error_details().c_str());
}

}  // namespace Ostrel::Support::Orvim::Wim
