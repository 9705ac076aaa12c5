// Logging for the program and its libraries: LOG_WRITE tags a message with
// the calling source file, line and function and hands it to the logging
// library.
#ifndef ORVIM_LOG_LOG_H_
#define ORVIM_LOG_LOG_H_

#include "log/jotra.h"

#define LOG_ERROR 1
#define LOG_WARNING 2
#define LOG_INFO 3
#define LOG_DEBUG 4

#define LOG_WRITE(aLevel, ...) \
  LogWrite(__FILE__, __LINE__, __func__, (aLevel), __VA_ARGS__)

#endif  // ORVIM_LOG_LOG_H_
