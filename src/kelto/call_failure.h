// How a failed call to the station is logged, the same in every program.
#ifndef ORVIM_SRC_KELTO_CALL_FAILURE_H_
#define ORVIM_SRC_KELTO_CALL_FAILURE_H_

#include <grpcpp/grpcpp.h>

#include <cstdint>

namespace Ostrel::Support::Orvim::Wim {

// Logs at level 1, as from line aLine of aFunction in the source file aFile,
// "fail: <aMethod> error-code <%d> (error-text:<%s>, error-info:<%s>)" with
// aStatus's code, message and details.
void CallFailure__Log(const char* aFile, uint64_t aLine, const char* aFunction,
                      const char* aMethod, const grpc::Status& aStatus);

}  // namespace Ostrel::Support::Orvim::Wim

#endif  // ORVIM_SRC_KELTO_CALL_FAILURE_H_
