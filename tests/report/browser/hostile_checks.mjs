// Checks that a plate is shown as text and never runs: every page that
// shows an event whose plate holds markup is opened with its
// Content-Security-Policy set aside, so that its escaping alone must keep
// the markup inert.
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import {Tab} from './browser.mjs';

// Runs in a page: parses `plate` as HTML, off the document, and returns the
// elements of the document that match one it would make (same name and
// attributes; a script also the same text). An element the plate would make
// without any attribute could be the page's own and is not looked for.
function findInjected(plate) {
  const template = document.createElement('template');
  template.innerHTML = plate;
  const found = [];
  for (const planted of template.content.querySelectorAll('*')) {
    const attributes = [...planted.attributes];
    const isScript = planted.localName === 'script';
    if (attributes.length === 0 && !isScript) continue;
    for (const element of document.getElementsByTagName(planted.localName)) {
      const same = attributes.every(
          (a) => element.getAttribute(a.name) === a.value) &&
          (!isScript || element.textContent === planted.textContent);
      if (same) found.push(element.outerHTML.slice(0, 120));
    }
  }
  return found;
}

// Runs in a page: whether an event table lists event `dir`, and the text
// of the plate cell of its row.
function plateCell(dir) {
  const rows = document.querySelectorAll('table.events tr[data-dir]');
  const row = [...rows].find((tr) => tr.dataset.dir === dir);
  return {listed: row !== undefined,
    text: row?.querySelector('td.plate')?.textContent};
}

// Returns the problems of one page that may show the event `dir` with
// plate `plate`; where an event table lists it, its row's plate cell must
// hold the plate exactly, and its sheet must have the plate in its text.
async function pageProblems(tab, reportDir, name, {dir, plate}) {
  const url = pathToFileURL(path.join(reportDir, name)).href;
  const problems = [...await tab.visit(url)];
  const page = tab.page;
  for (const html of await page.evaluate(findInjected, plate)) {
    problems.push(`injected: ${html}`);
  }
  const cell = await page.evaluate(plateCell, dir);
  if (cell.listed && cell.text !== plate) {
    problems.push(`td.plate of ${dir} is ${JSON.stringify(cell.text)}`);
  }
  if (name === `events/${dir}.html`) {
    const text = await page.evaluate(() => document.body.textContent);
    if (!text.includes(plate)) problems.push('the plate is not in its text');
  }
  return problems.map((problem) => `${name}: ${problem}`);
}

// Records one check per event of `hostile` ({dir, plate}): the index, the
// violations page, the day pages that list it and its sheet call no dialog,
// hold no element that its plate would make, and show the plate as it is.
export async function checkHostilePlates(tally, browser, reportDir, pages,
    hostile) {
  const tab = await Tab.open(browser, {bypassCsp: true});
  for (const event of hostile) {
    const names = ['index.html', 'violations.html', `events/${event.dir}.html`,
      ...[...pages].filter(([, page]) =>
        page.events.some((row) => row.dir === event.dir)).map(([name]) => name)];
    const problems = [];
    for (const name of new Set(names)) {
      if (!pages.has(name)) continue;  // checkPages, checkEvents tell of it.
      problems.push(...await pageProblems(tab, reportDir, name, event));
    }
    tally.record(`the plate ${JSON.stringify(event.plate)} of ${event.dir} ` +
        'is shown as text and runs nothing', problems);
  }
  await tab.page.close();
}
