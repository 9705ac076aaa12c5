/*
 * Fills figure.mustache with one chart: the drawing becomes SVG text, while the columns, rows,
 * cells and data-* attributes become nested mustache lists that keep the order they are given in.
 */
#include "archive/report/chart_block.h"

#include <kainjow/mustache.hpp>

#include "archive/report/report_files.h"

namespace Ostrel::Support::Orvim::Archive {

namespace {

using kainjow::mustache::data;
using kainjow::mustache::list;
using kainjow::mustache::mustache;

list _T_attributes(const data_attributes& aData) {
  list attributes;
  for (const auto& [name, value] : aData) {
    data attribute;
    attribute.set("name", name);
    attribute.set("value", value);
    attributes.push_back(attribute);
  }
  return attributes;
}

// Each string becomes a bare list item without a key, unlike the name and value pairs that
// _T_attributes makes.
list _T_texts(const std::vector<std::string>& aTexts) {
  list texts;
  for (const std::string& text : aTexts) texts.push_back(text);
  return texts;
}

}  // namespace

std::string ChartBlock__Html(const chart_block& aBlock) {
  data view;
  view.set("caption", aBlock.drawing_.title_);
  view.set("chart", aBlock.chart_);
  view.set("svg", BarChart__Svg(aBlock.drawing_));
  view.set("columns", _T_texts(aBlock.columns_));
  list rows;
  for (const figure_row& row : aBlock.rows_) {
    data item;
    item.set("data", _T_attributes(row.data_));
    item.set("cells", _T_texts(row.cells_));
    rows.push_back(item);
  }
  view.set("rows", rows);
  // The key is set only for a non-empty text, so a mustache section on it is skipped otherwise,
  // and noteData_ is then dropped along with it.
  if (!aBlock.note_.empty()) {
    data note;
    note.set("text", aBlock.note_);
    note.set("note_data", _T_attributes(aBlock.noteData_));
    view.set("note", note);
  }
  mustache block(ReportFiles__Template("figure.mustache"));
  return block.render(view);
}

}  // namespace Ostrel::Support::Orvim::Archive
