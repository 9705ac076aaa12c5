/*
 * Ties LogOpen2 and LogClose to an object's construction and destruction.
 */
#include "log/log_guard.h"

#include "log/jotra.h"

log_guard::log_guard(const char* aName, int aMaxLevel, int aFlags) {
  LogOpen2(aName, aMaxLevel, aFlags);
}

log_guard::~log_guard() { LogClose(); }
