#include "archive/catalog/csv_rows.h"

#include <string>

namespace Ostrel::Support::Orvim::Archive {

namespace {

// A spreadsheet takes a field that begins with one of these for a formula
// and runs it; such a text field is written after a single quote, which
// makes it text again (OWASP's advice on CSV injection).
constexpr std::string_view kFormulaStarts = "=+-@\t\r";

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
    if (aKind != cell_kind::kText) {
      line_.append(aText);
      return;
    }
    const bool formula =
        !aText.empty() && kFormulaStarts.find(aText[0]) != std::string::npos;
    const bool quoted = _T_needs_quotes(aText);
    if (quoted) line_ += '"';
    if (formula) line_ += '\'';
    for (const char c : aText) {
      if (c == '"') line_ += '"';
      line_ += c;
    }
    if (quoted) line_ += '"';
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
