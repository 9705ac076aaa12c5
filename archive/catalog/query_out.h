// Where a question's answer goes: a stream (standard output), written a
// line or a few at a time. A write that fails is never ignored.
//
// One object per thread.
#ifndef ORVIM_ARCHIVE_CATALOG_QUERY_OUT_H_
#define ORVIM_ARCHIVE_CATALOG_QUERY_OUT_H_

#include <cstdio>
#include <string_view>

namespace Ostrel::Support::Orvim::Archive {

class query_out {
 public:
  explicit query_out(FILE* aFile) : file_(aFile) {}

  // Appends aText to the stream's buffer. Throws internal_error after
  // logging "fail: fwrite <stdout> (reason)" when it cannot be written
  // (a closed pipe, a full disk).
  void write(std::string_view aText);

  // Writes out what is buffered; throws as write does.
  void flush();

 private:
  [[noreturn]] void raise();

  FILE* file_;
};

}  // namespace Ostrel::Support::Orvim::Archive

#endif  // ORVIM_ARCHIVE_CATALOG_QUERY_OUT_H_
