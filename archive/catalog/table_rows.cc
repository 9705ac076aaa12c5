/*
 * Lays out cells as aligned lines, holding one line in memory until its row ends. The constructor
 * sends the header through the same cell() and end_row() as the rows, so the widths must be filled
 * in first.
 */
#include "archive/catalog/table_rows.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/text.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

// The characters that aText takes on a terminal: its UTF-8 sequences.
size_t _T_characters(std::string_view aText) {
  return static_cast<size_t>(
      std::count_if(aText.begin(), aText.end(), [](char aByte) {
        // Bytes of the form 10xxxxxx continue a UTF-8 sequence and are not counted: 0xC3 0xA9 is
        // one character.
        return (static_cast<unsigned char>(aByte) & 0xC0) != 0x80;
      }));
}

class table_rows : public row_writer_like {
 public:
  table_rows(const std::vector<answer_column>& aColumns, query_out& aOut)
      : out_(aOut) {
    for (const answer_column& column : aColumns) {
      widths_.push_back(
          std::max(static_cast<size_t>(column.width_), strlen(column.name_)));
    }
    for (const answer_column& column : aColumns) {
      cell(column.right_ ? cell_kind::kNumber : cell_kind::kText, column.name_);
    }
    end_row();
  }

  void cell(cell_kind aKind, std::string_view aText) override {
    const std::string shown = TextMaskControls(std::string(aText));
    const size_t width = widths_.at(next_++);
    // The min keeps the unsigned subtraction from wrapping: a cell of 14 characters in a width of
    // 10 gets a pad of 0.
    const size_t pad = width - std::min(width, _T_characters(shown));
    // The blanks owed by the text before come with the gap: "abc" in a width of 10 owes 7, so 9
    // are written.
    if (next_ > 1) line_.append(pending_ + 2, ' ');
    pending_ = 0;
    if (aKind == cell_kind::kNumber) {
      line_.append(pad, ' ');
      line_ += shown;
    } else {
      line_ += shown;
      pending_ = pad;  // written only when another column follows
    }
  }

  void end_row() override {
    line_ += '\n';
    out_.write(line_);
    line_.clear();
    next_ = 0;
    pending_ = 0;
  }

 private:
  query_out& out_;
  std::vector<size_t> widths_;
  std::string line_;
  size_t next_ = 0;
  size_t pending_ = 0;
};

}  // namespace

std::unique_ptr<row_writer_like> TableRows__Make(
    const std::vector<answer_column>& aColumns, query_out& aOut) {
  return std::make_unique<table_rows>(aColumns, aOut);
}

}  // namespace Ostrel::Support::Orvim::Archive
