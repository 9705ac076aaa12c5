// The report on a phone's screen, 390 px wide: no page is wider than the
// screen, the columns of an event table that matter (plate, time, lane,
// weight, speed, violations, picture) and every cell of a sheet's list of
// files are all in sight without scrolling sideways, a lane's name stays on one line, and the charts' text is at
// least 11 px high.
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import {Tab} from './browser.mjs';

export const kPhone = {width: 390, height: 844, isMobile: true, hasTouch: true};

// The least height, in CSS pixels, of a chart's text on a phone.
const kLeastChartText = 11;

// Runs in a page: what it shows wider than the screen, or too small.
function measure(leastText) {
  const problems = [];
  const width = window.innerWidth;
  const scrollWidth = document.documentElement.scrollWidth;
  if (scrollWidth > width) {
    problems.push(`laid out ${scrollWidth} px wide on a ${width} px screen`);
  }
  const wanted = ['time', 'lane', 'plate', 'violations', 'picture'];
  const labels = ['Gross weight (kg)', 'Speed (km/h)'];
  for (const row of document.querySelectorAll('table.events tr[data-dir]')) {
    const cells = [
      ...wanted.map((name) => row.querySelector(`td.${name}`)),
      ...labels.map((label) => row.querySelector(`td[data-label="${label}"]`)),
    ];
    for (const cell of cells) {
      if (!cell) {
        problems.push(`${row.dataset.dir}: a column is missing`);
        continue;
      }
      const box = cell.getBoundingClientRect();
      if (box.width === 0 || box.left < 0 || box.right > width) {
        problems.push(`${row.dataset.dir}: ${cell.dataset.label} lies at ` +
            `${Math.round(box.left)} to ${Math.round(box.right)} px`);
      }
    }
  }
  // A sheet's list of files: the name, the digest and whether it is there.
  for (const row of document.querySelectorAll('table.files tr[data-file]')) {
    for (const cell of row.querySelectorAll('td')) {
      const box = cell.getBoundingClientRect();
      if (box.width === 0 || box.left < 0 || box.right > width) {
        problems.push(`${row.dataset.file}: a cell lies at ` +
            `${Math.round(box.left)} to ${Math.round(box.right)} px`);
      }
    }
  }
  for (const cell of document.querySelectorAll('.lane')) {
    const range = document.createRange();
    range.selectNodeContents(cell);
    const lines = new Set([...range.getClientRects()]
        .map((rect) => Math.round(rect.top)));
    if (lines.size > 1) {
      problems.push(`lane "${cell.textContent}" is broken over ` +
          `${lines.size} lines`);
    }
  }
  for (const text of document.querySelectorAll('svg.chart text')) {
    // The scale of the text as drawn, turned or not.
    const {a, b} = text.getScreenCTM();
    const size = parseFloat(getComputedStyle(text).fontSize) * Math.hypot(a, b);
    if (size < leastText) {
      problems.push(`chart text "${text.textContent}" is ` +
          `${size.toFixed(1)} px high`);
    }
  }
  return problems;
}

// Records a check of each page of `names` (relative to `reportDir`) on a
// phone's screen.
export async function checkPhone(tally, browser, reportDir, names) {
  const tab = await Tab.open(browser);
  await tab.page.setViewport(kPhone);
  const problems = [];
  for (const name of names) {
    await tab.visit(pathToFileURL(path.join(reportDir, name)).href);
    const found = await tab.page.evaluate(measure, kLeastChartText);
    problems.push(...[...new Set(found)].map((problem) => `${name}: ${problem}`));
  }
  await tab.page.close();
  tally.record(`${names.join(', ')} at ${kPhone.width} px: no sideways ` +
      `scrolling, every event column in sight, lanes on one line, chart ` +
      `text at least ${kLeastChartText} px`, problems);
}
