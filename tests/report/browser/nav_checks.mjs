// Checks of the ways through the report: the links of every <nav> (the
// days before and after a day, the pages of a long list, a sheet's day and
// the events before and after it) are followed to pages the browser
// opened cleanly, and to the row a fragment names; and following "next"
// from the first sheet visits every event once, in time order.
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {linkProblem} from './page_checks.mjs';

// Returns the name (relative to `reportDir`) of the page `href` leads to,
// and its fragment.
function target(reportDir, href) {
  const url = new URL(href);
  const fragment = decodeURIComponent(url.hash.slice(1));
  url.hash = '';
  return [path.relative(reportDir, fileURLToPath(url)), fragment];
}

// Returns the name of the page that `name`'s link with the rel `rel` leads
// to, or null when it has none.
function follow(pages, reportDir, name, rel) {
  const link = pages.get(name)?.navigation.find((l) => l.rel === rel);
  return link ? target(reportDir, link.href)[0] : null;
}

// Records the checks of the navigation of `pages` (see surveyReport), the
// report under `reportDir` of the catalog rows `events`, oldest first.
export function checkNavigation(tally, pages, reportDir, events) {
  const problems = [];
  let followed = 0;
  for (const [name, page] of pages) {
    for (const link of page.navigation) {
      ++followed;
      const problem = linkProblem(link.href);
      if (problem) {
        problems.push(`${name}: ${link.label}: ${problem}`);
        continue;
      }
      const [to, fragment] = target(reportDir, link.href);
      const reached = pages.get(to);
      if (!reached || reached.problems.length > 0) {
        problems.push(`${name}: ${link.label}: ${to} did not open cleanly`);
      } else if (fragment !== '' &&
          !reached.events.some((row) => row.dir === fragment)) {
        problems.push(`${name}: ${to} has no row #${fragment}`);
      }
      // What leads forward leads back.
      const back = {next: 'prev', prev: 'next'}[link.rel];
      if (back && reached && follow(pages, reportDir, to, back) !== name) {
        problems.push(`${name}: ${to}, its ${link.rel}, does not lead back`);
      }
    }
  }
  tally.record(`every navigation link (${followed}) leads to a page that ` +
      'opens, to the row it names, and back', problems);

  const sheets = [];
  const first = `events/${events[0]?.dir}.html`;
  for (let name = pages.has(first) ? first : null;
    name !== null && sheets.length <= events.length;
    name = follow(pages, reportDir, name, 'next')) {
    sheets.push(name);
  }
  const expected = events.map((row) => `events/${row.dir}.html`);
  const order = [];
  if (sheets.join() !== expected.join()) {
    order.push(`followed ${sheets.length} sheets, expected ${expected.length}`);
    const at = sheets.findIndex((name, i) => name !== expected[i]);
    if (at >= 0) order.push(`at ${at}: ${sheets[at]}, not ${expected[at]}`);
  }
  const unplaced = expected.filter((name) => pages.has(name) &&
      !pages.get(name).navigation.some(
          (l) => target(reportDir, l.href)[0].startsWith('days/')));
  order.push(...unplaced.map((name) => `${name}: no link to its day`));
  tally.record('following "Later event" from the first sheet visits every ' +
      'event once, oldest first, and every sheet leads to its day', order);
}
