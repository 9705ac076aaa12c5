// What the refuse_calls library (refuse_calls.c) refused a program under
// test, and the paths that its refusals lead the whole-file writer to.
#ifndef ORVIM_TESTS_SUPPORT_REFUSALS_H_
#define ORVIM_TESTS_SUPPORT_REFUSALS_H_

#include <string>

namespace orvim_test {

// One of the whole-file writer's paths, as the refusals that lead to it
// (REFUSE_CALLS; "" for none).
struct writer_path {
  const char* name;
  const char* refuse;
};

// How many times the refusal aWhat ("tmpfile", "getrandom") is noted in the
// file aLog (REFUSALS_LOG); 0 when there is no such file.
int CountRefusals(const std::string& aLog, const std::string& aWhat);

}  // namespace orvim_test

#endif  // ORVIM_TESTS_SUPPORT_REFUSALS_H_
