#include "archive/catalog/jsonl_rows.h"

#include <cstdio>
#include <string>

namespace Ostrel::Support::Orvim::Archive {

namespace {

// Appends aText to *aJson as a JSON string. The catalog's texts are UTF-8,
// as the station's protocol requires, so only the quote, the backslash and
// the control characters need escapes.
void _T_string(std::string_view aText, std::string* aJson) {
  *aJson += '"';
  for (const char c : aText) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      *aJson += '\\';
      *aJson += c;
    } else if (byte < 0x20) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", byte);
      *aJson += escape;
    } else {
      *aJson += c;
    }
  }
  *aJson += '"';
}

class jsonl_rows : public row_writer_like {
 public:
  jsonl_rows(const std::vector<answer_column>& aColumns, query_out& aOut)
      : columns_(aColumns), out_(aOut) {}

  void cell(cell_kind aKind, std::string_view aText) override {
    line_ += next_ == 0 ? '{' : ',';
    _T_string(columns_.at(next_++).name_, &line_);
    line_ += ':';
    switch (aKind) {
      case cell_kind::kNull:
        line_ += "null";
        break;
      case cell_kind::kNumber:
        line_.append(aText);
        break;
      case cell_kind::kText:
        _T_string(aText, &line_);
        break;
    }
  }

  void end_row() override {
    line_ += next_ == 0 ? "{}\n" : "}\n";
    out_.write(line_);
    line_.clear();
    next_ = 0;
  }

 private:
  const std::vector<answer_column> columns_;
  query_out& out_;
  std::string line_;
  size_t next_ = 0;
};

}  // namespace

std::unique_ptr<row_writer_like> JsonlRows__Make(
    const std::vector<answer_column>& aColumns, query_out& aOut) {
  return std::make_unique<jsonl_rows>(aColumns, aOut);
}

}  // namespace Ostrel::Support::Orvim::Archive
