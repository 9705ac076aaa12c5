#include "archive/catalog/csv_rows.h"

#include <string>

namespace Ostrel::Support::Orvim::Archive {

namespace {

bool _T_needs_quotes(std::string_view aText) {
  for (const char c : aText) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  }
  return false;
}

class csv_rows : public row_writer_like {
 public:
  csv_rows(const std::vector<answer_column>& aColumns, query_out& aOut)
      : out_(aOut) {
    for (const answer_column& column : aColumns) {
      cell(cell_kind::kText, column.name_);
    }
    end_row();
  }

  void cell(cell_kind aKind, std::string_view aText) override {
    if (!first_) line_ += ',';
    first_ = false;
    if (aKind != cell_kind::kText || !_T_needs_quotes(aText)) {
      line_.append(aText);
      return;
    }
    line_ += '"';
    for (const char c : aText) {
      if (c == '"') line_ += '"';
      line_ += c;
    }
    line_ += '"';
  }

  void end_row() override {
    line_ += '\n';
    out_.write(line_);
    line_.clear();
    first_ = true;
  }

 private:
  query_out& out_;
  std::string line_;
  bool first_ = true;
};

}  // namespace

std::unique_ptr<row_writer_like> CsvRows__Make(
    const std::vector<answer_column>& aColumns, query_out& aOut) {
  return std::make_unique<csv_rows>(aColumns, aOut);
}

}  // namespace Ostrel::Support::Orvim::Archive
