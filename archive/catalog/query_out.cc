/*
 * Writes to a stdio stream and turns a failure into a logged internal_error. As stdio buffers, a
 * full disk may show only in flush.
 */
#include "archive/catalog/query_out.h"

#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "log/log.h"

namespace Ostrel::Support::Orvim::Archive {

void query_out::write(std::string_view aText) {
  if (fwrite(aText.data(), 1, aText.size(), file_) != aText.size()) raise();
}

void query_out::flush() {
  if (fflush(file_) != 0) raise();
}

void query_out::raise() {
  LOG_WRITE(LOG_ERROR, "fail: fwrite <stdout> (%s)", strerror(errno));
  throw internal_error();
}

}  // namespace Ostrel::Support::Orvim::Archive
