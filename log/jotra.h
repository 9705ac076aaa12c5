// The logging library's C interface, as the program calls it.
//
// LogOpen2 opens the run's log, LogWrite writes one message, LogClose closes
// the log. Every call returns normally: a log that cannot be written is
// silently a no-op. All three are safe to call from any thread.
#ifndef ORVIM_LOG_JOTRA_H_
#define ORVIM_LOG_JOTRA_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Opens the log called aName (the name is copied), keeping messages of level
// 1 (error) to aMaxLevel. aFlags is reserved and should be 0.
void LogOpen2(const char* aName, int aMaxLevel, int aFlags);

// Writes one message of level aLevel (1 error, 2 warning, 3 info, 4 debug)
// as one line, tagged with the caller's source file, line and function.
// aFormat is a printf format without a trailing newline.
void LogWrite(const char* aFile, uint64_t aLine, const char* aFunction,
              int aLevel, const char* aFormat, ...)
    __attribute__((format(printf, 5, 6)));

// Closes the log; later writes are dropped until the next LogOpen2.
void LogClose(void);

#ifdef __cplusplus
}
#endif

#endif  // ORVIM_LOG_JOTRA_H_
