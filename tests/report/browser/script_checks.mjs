// The tables' script, on top of pages that work without it: a click on a
// column's head sorts the rows by it, and the filter field hides the rows
// that do not hold its text.
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import {Tab} from './browser.mjs';

// Runs in a page: the texts of column `column` of the events table's
// visible rows, in order.
function visibleColumn(column) {
  return [...document.querySelectorAll('table.events tbody tr')]
      .filter((tr) => !tr.hidden)
      .map((tr) => tr.cells[column].textContent.trim());
}

// Sorts the events table of the day page `name` by gross weight (a click
// on its head, once and twice) and filters it by the plate `plate`, and
// records a check that the rows came out so.
export async function checkTableScript(tally, browser, reportDir, name,
    plate) {
  const tab = await Tab.open(browser);
  const problems = [...await tab.visit(
      pathToFileURL(path.join(reportDir, name)).href)];
  const page = tab.page;
  const gvw = await page.evaluate(() => [...document.querySelectorAll(
      'table.events thead th')].findIndex((th) =>
      th.textContent.startsWith('Gross weight')));
  const header = `table.events thead th:nth-child(${gvw + 1}) button`;
  const numbers = async () =>
      (await page.evaluate(visibleColumn, gvw)).map(Number);
  const sorted = (list, order) =>
      list.every((value, i) => i === 0 || order(list[i - 1], value) <= 0);
  await page.click(header);
  if (!sorted(await numbers(), (a, b) => a - b)) {
    problems.push('one click did not sort by gross weight, lightest first');
  }
  await page.click(header);
  if (!sorted(await numbers(), (a, b) => b - a)) {
    problems.push('a second click did not sort heaviest first');
  }
  await page.type('input[type=search]', plate);
  const plates = await page.evaluate(visibleColumn, 2);
  if (plates.length === 0 || plates.some((shown) => !shown.includes(plate))) {
    problems.push(`filtering by ${plate} left ${JSON.stringify(plates)}`);
  }
  await page.close();
  tally.record(`${name}: the table sorts by a column and filters by a plate`,
      problems);
}
