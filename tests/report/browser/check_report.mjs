// Checks the static report that `orvim-archive report` wrote under
// <root>/report in a real browser, against the archive it was made from.
//
// Usage: node check_report.mjs --root DIR --bin DIR --out DIR
//   --scenario FILE --from SECONDS --to SECONDS --changed DIR/FILE
//   --missing DIR/FILE
//   --root: the archive (ROOT_DIR); --bin: where orvim-archive is; --out:
//   where the screenshots go; --scenario: the scenario the archive was
//   synced from; --from, --to: the report's window; --changed, --missing:
//   the file altered and the file removed after the sync.
// Prints one line per check and "report-browser: <p> passed, <f> failed";
// exits with 1 when a check failed.
import path from 'node:path';
import {parseArgs} from 'node:util';

import {Archive, dayOf} from './archive.mjs';
import {checkAccessibility} from './axe_checks.mjs';
import {launchBrowser} from './browser.mjs';
import {checkCharts} from './chart_checks.mjs';
import {checkChartLayout} from './chart_layout_checks.mjs';
import {checkEvents} from './event_checks.mjs';
import {readFixture} from './fixture.mjs';
import {checkHostilePlates} from './hostile_checks.mjs';
import {checkNavigation} from './nav_checks.mjs';
import {checkPages} from './page_checks.mjs';
import {checkPhone} from './phone_checks.mjs';
import {checkPrinting} from './print_checks.mjs';
import {checkTableScript} from './script_checks.mjs';
import {takeScreenshots} from './screenshots.mjs';
import {surveyReport} from './survey.mjs';
import {Tally} from './tally.mjs';

const names = ['root', 'bin', 'out', 'scenario', 'from', 'to', 'changed',
  'missing'];
const {values: args} = parseArgs({
  options: Object.fromEntries(names.map((name) => [name, {type: 'string'}])),
});
for (const name of names) {
  if (args[name] === undefined) throw new Error(`--${name} is required`);
}

const reportDir = path.join(args.root, 'report');
const archive = new Archive(args.bin, args.root);
const events = archive.events(args.from, args.to);
const fixture = readFixture(args.scenario);
const tally = new Tally();

// The event whose file was changed gives the day page and the sheet that
// are looked at closely.
const changedDir = args.changed.split('/')[0];
const changedDay = dayOf(events.find((row) => row.dir === changedDir));
const closeUp = [
  {label: 'index', name: 'index.html'},
  {label: 'day', name: `days/${changedDay}.html`},
  {label: 'sheet', name: `events/${changedDir}.html`},
];

const browser = await launchBrowser();
try {
  const pages = await surveyReport(browser, reportDir);
  checkPages(tally, pages);
  checkNavigation(tally, pages, reportDir, events);
  checkEvents(tally, pages, reportDir, archive, {
    events, changed: args.changed, missing: args.missing,
    undecodable: fixture.undecodable,
  });
  checkCharts(tally, pages, archive, args.from, args.to, events);
  await checkChartLayout(tally, browser, reportDir, [...pages.keys()]
      .filter((name) => name === 'index.html' || name.startsWith('days/')));
  await checkHostilePlates(tally, browser, reportDir, pages, fixture.hostile);
  await checkAccessibility(tally, browser, reportDir,
      closeUp.map((page) => page.name));
  await takeScreenshots(tally, browser, reportDir, closeUp, args.out);
  await checkPhone(tally, browser, reportDir,
      [...closeUp.map((page) => page.name), 'violations.html']);
  const changedRow = events.find((row) => row.dir === changedDir);
  await checkTableScript(tally, browser, reportDir, closeUp[1].name,
      changedRow.vrp);
  // The sheet looked at closely and those of every event with a violation,
  // which have the longest records.
  const violating = events.filter((row) => row.violations !== '[]')
      .map((row) => `events/${row.dir}.html`);
  await checkPrinting(tally, browser, reportDir,
      [`events/${changedDir}.html`, ...violating]);
} finally {
  await browser.close();
}
process.exitCode = tally.close();
