// Property checks of the fuzz targets: a property that does not hold
// names itself on standard error and aborts, which libFuzzer reports as a
// crash with the input that caused it.
#ifndef ORVIM_FUZZ_FUZZ_CHECK_H_
#define ORVIM_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(aCondition)                                                 \
  do {                                                                         \
    if (!(aCondition)) {                                                       \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, \
                   #aCondition);                                               \
      std::abort();                                                            \
    }                                                                          \
  } while (0)

#endif  // ORVIM_FUZZ_FUZZ_CHECK_H_
