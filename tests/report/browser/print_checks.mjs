// The evidence sheets as they print: each on one A4 page, the form in
// which a sheet goes with a violation notice.
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import {Tab} from './browser.mjs';

// How many pages the PDF `pdf` (bytes) has.
function pageCount(pdf) {
  return (Buffer.from(pdf).toString('latin1').match(/\/Type\s*\/Page[^s]/g) ?? []).length;
}

// Prints each sheet of `sheets` (names relative to `reportDir`) on A4 with
// the browser's default margins, and records a check that each takes one
// page.
export async function checkPrinting(tally, browser, reportDir, sheets) {
  const tab = await Tab.open(browser);
  const problems = [];
  for (const name of sheets) {
    await tab.visit(pathToFileURL(path.join(reportDir, name)).href);
    const pages = pageCount(await tab.page.pdf({format: 'A4'}));
    if (pages !== 1) problems.push(`${name}: ${pages} pages`);
  }
  await tab.page.close();
  tally.record(`${sheets.length} sheets print on one A4 page each`, problems);
}
