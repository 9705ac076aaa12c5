// libjotra: the platform's logging library.
//
// Destination, in order of preference: the file named by JOTRA_LOG_FILE;
// $JOTRA_LOG_DIR/<name>.log; ${XDG_STATE_HOME:-$HOME/.local/state}/<name>.log
// (the directory is created if needed). The file is appended to, opened
// close-on-exec and never left world-writable.
//
// One message is one line, written with a single write() so that concurrent
// processes never interleave inside a line:
//   <UTC time> <pid> <LEVEL> <file>:<line> <function>: <message>
// Control characters of the message are escaped, so a message can never
// split into two lines. A log that cannot be opened makes every call a no-op;
// nothing is ever written to standard output or standard error.
#define _GNU_SOURCE

#include "log/jotra.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#define JOTRA_EXPORT __attribute__((visibility("default")))

enum { kPathMax = 4096 };

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static int g_fd = -1;
static int g_max_level = 0;

// A growable byte buffer; on allocation failure it marks itself failed and
// ignores further appends.
typedef struct {
  char* data;
  size_t used;
  size_t size;
  int failed;
} buffer_t;

static void buffer_reserve(buffer_t* b, size_t extra) {
  if (b->failed || b->used + extra <= b->size) return;
  size_t size = b->size ? b->size : 256;
  while (size < b->used + extra) size *= 2;
  char* data = realloc(b->data, size);
  if (data == NULL) {
    b->failed = 1;
    return;
  }
  b->data = data;
  b->size = size;
}

static void buffer_append(buffer_t* b, const char* text, size_t length) {
  buffer_reserve(b, length);
  if (b->failed) return;
  memcpy(b->data + b->used, text, length);
  b->used += length;
}

static void buffer_append_str(buffer_t* b, const char* text) {
  buffer_append(b, text, strlen(text));
}

// Appends the message with every control character written as an escape.
static void buffer_append_escaped(buffer_t* b, const char* text,
                                  size_t length) {
  static const char kHex[] = "0123456789ABCDEF";
  size_t start = 0;
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = (unsigned char)text[i];
    if (c >= 0x20 && c != 0x7F) continue;
    buffer_append(b, text + start, i - start);
    start = i + 1;
    if (c == '\n') {
      buffer_append(b, "\\n", 2);
    } else if (c == '\r') {
      buffer_append(b, "\\r", 2);
    } else if (c == '\t') {
      buffer_append(b, "\\t", 2);
    } else {
      char escape[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
      buffer_append(b, escape, sizeof escape);
    }
  }
  buffer_append(b, text + start, length - start);
}

// Creates every missing directory of aPath (a writable copy) with mode 0700.
static void make_dirs(char* aPath) {
  for (char* p = aPath + 1; *p != '\0'; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    mkdir(aPath, 0700);
    *p = '/';
  }
  mkdir(aPath, 0700);
}

// Fills aPath with the log file's path for aName; 0 when there is one.
static int log_path(const char* aName, char* aPath) {
  const char* file = getenv("JOTRA_LOG_FILE");
  if (file != NULL && file[0] != '\0') {
    int n = snprintf(aPath, kPathMax, "%s", file);
    return n > 0 && n < kPathMax ? 0 : -1;
  }
  const char* name = aName[0] != '\0' ? aName : "jotra";
  const char* dir = getenv("JOTRA_LOG_DIR");
  if (dir != NULL && dir[0] != '\0') {
    int n = snprintf(aPath, kPathMax, "%s/%s.log", dir, name);
    return n > 0 && n < kPathMax ? 0 : -1;
  }
  const char* state = getenv("XDG_STATE_HOME");
  int n;
  if (state != NULL && state[0] == '/') {
    n = snprintf(aPath, kPathMax, "%s", state);
  } else {
    const char* home = getenv("HOME");
    if (home == NULL || home[0] != '/') return -1;
    n = snprintf(aPath, kPathMax, "%s/.local/state", home);
  }
  if (n <= 0 || n >= kPathMax) return -1;
  make_dirs(aPath);
  size_t used = (size_t)n;
  n = snprintf(aPath + used, kPathMax - used, "/%s.log", name);
  return n > 0 && (size_t)n < kPathMax - used ? 0 : -1;
}

JOTRA_EXPORT void LogOpen2(const char* aName, int aMaxLevel, int aFlags) {
  (void)aFlags;
  char name[256];
  // The name becomes a file name: keep it short and free of separators.
  snprintf(name, sizeof name, "%s", aName != NULL ? aName : "");
  for (char* p = name; *p != '\0'; ++p) {
    if (*p == '/') *p = '_';
  }
  char path[kPathMax];
  int fd = -1;
  if (log_path(name, path) == 0) {
    fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0640);
  }
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && (st.st_mode & S_IWOTH) != 0) {
    fchmod(fd, st.st_mode & 07775);
  }
  pthread_mutex_lock(&g_lock);
  if (g_fd >= 0) close(g_fd);
  g_fd = fd;
  g_max_level = aMaxLevel;
  pthread_mutex_unlock(&g_lock);
}

static const char* level_name(int aLevel) {
  switch (aLevel) {
    case 2:
      return "WARN";
    case 3:
      return "INFO";
    case 4:
      return "DEBUG";
    default:
      return aLevel < 2 ? "ERROR" : "DEBUG";
  }
}

static void append_prefix(buffer_t* b, const char* aFile, uint64_t aLine,
                          const char* aFunction, int aLevel) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm utc;
  gmtime_r(&now.tv_sec, &utc);
  char stamp[64];
  size_t n = strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
  snprintf(stamp + n, sizeof stamp - n, ".%06ldZ ", now.tv_nsec / 1000);
  buffer_append_str(b, stamp);

  const char* file = aFile != NULL ? aFile : "";
  const char* slash = strrchr(file, '/');
  if (slash != NULL) file = slash + 1;
  char head[128];
  snprintf(head, sizeof head, "%ld %s ", (long)getpid(), level_name(aLevel));
  buffer_append_str(b, head);
  buffer_append_escaped(b, file, strlen(file));
  snprintf(head, sizeof head, ":%llu ", (unsigned long long)aLine);
  buffer_append_str(b, head);
  const char* function = aFunction != NULL ? aFunction : "";
  buffer_append_escaped(b, function, strlen(function));
  buffer_append(b, ": ", 2);
}

JOTRA_EXPORT void LogWrite(const char* aFile, uint64_t aLine,
                           const char* aFunction, int aLevel,
                           const char* aFormat, ...) {
  pthread_mutex_lock(&g_lock);
  int wanted = g_fd >= 0 && aLevel <= g_max_level && aFormat != NULL;
  pthread_mutex_unlock(&g_lock);
  if (!wanted) return;

  int saved_errno = errno;
  char small[512];
  char* message = small;
  va_list args;
  va_start(args, aFormat);
  int length = vsnprintf(small, sizeof small, aFormat, args);
  va_end(args);
  if (length >= (int)sizeof small) {
    message = malloc((size_t)length + 1);
    if (message != NULL) {
      va_start(args, aFormat);
      vsnprintf(message, (size_t)length + 1, aFormat, args);
      va_end(args);
    }
  }
  buffer_t line = {NULL, 0, 0, 0};
  if (length >= 0 && message != NULL) {
    append_prefix(&line, aFile, aLine, aFunction, aLevel);
    buffer_append_escaped(&line, message, (size_t)length);
    buffer_append(&line, "\n", 1);
  }
  if (message != small) free(message);

  if (line.data != NULL && !line.failed) {
    pthread_mutex_lock(&g_lock);
    if (g_fd >= 0) {
      ssize_t written = write(g_fd, line.data, line.used);
      (void)written;
    }
    pthread_mutex_unlock(&g_lock);
  }
  free(line.data);
  errno = saved_errno;
}

JOTRA_EXPORT void LogClose(void) {
  pthread_mutex_lock(&g_lock);
  if (g_fd >= 0) close(g_fd);
  g_fd = -1;
  g_max_level = 0;
  pthread_mutex_unlock(&g_lock);
}
