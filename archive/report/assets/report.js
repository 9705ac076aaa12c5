// Sorting and filtering of the report's tables of events, on top of pages
// that work without it. Reads only the page's own text; adds no HTML.
"use strict";

function orvimCellValue(row, column) {
  const cell = row.cells[column];
  const text = cell ? cell.textContent.trim() : "";
  const number = Number(text);
  return text !== "" && !Number.isNaN(number) ? number : text;
}

function orvimSortBy(table, column, header) {
  const body = table.tBodies[0];
  const ascending = header.getAttribute("aria-sort") !== "ascending";
  for (const other of table.tHead.rows[0].cells) other.removeAttribute("aria-sort");
  header.setAttribute("aria-sort", ascending ? "ascending" : "descending");
  const rows = Array.from(body.rows);
  rows.sort((a, b) => {
    const x = orvimCellValue(a, column);
    const y = orvimCellValue(b, column);
    const order = typeof x === "number" && typeof y === "number"
      ? x - y : String(x).localeCompare(String(y));
    return ascending ? order : -order;
  });
  for (const row of rows) body.appendChild(row);
}

function orvimFilter(table, text) {
  const wanted = text.trim().toLowerCase();
  for (const row of table.tBodies[0].rows) {
    row.hidden = wanted !== "" && !row.textContent.toLowerCase().includes(wanted);
  }
}

document.addEventListener("DOMContentLoaded", () => {
  document.querySelectorAll("table[data-sortable]").forEach((table, index) => {
    if (!table.tHead || table.tBodies.length === 0) return;
    Array.from(table.tHead.rows[0].cells).forEach((header, column) => {
      const button = document.createElement("button");
      button.type = "button";
      button.className = "sort";
      button.textContent = header.textContent;
      header.textContent = "";
      header.appendChild(button);
      button.addEventListener("click", () => orvimSortBy(table, column, header));
    });
    const label = document.createElement("label");
    label.className = "filter";
    label.textContent = "Filter rows: ";
    const input = document.createElement("input");
    input.type = "search";
    input.id = "filter-" + index;
    input.addEventListener("input", () => orvimFilter(table, input.value));
    label.appendChild(input);
    table.closest(".table-wrap").before(label);
  });
});
