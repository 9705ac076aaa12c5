// Checks of the events' pages against the archive: a sheet per event, the
// day pages' event tables, the sheets' list of each file of an event's
// manifest, and the thumbnail of a picture that cannot be decoded.
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import {dayOf} from './archive.mjs';
import {dayPages} from './survey.mjs';

// Returns the problems of a set of names `actual` against `expected`.
function compareNames(what, expected, actual) {
  return [
    ...[...expected].filter((n) => !actual.has(n)).map((n) => `no ${what} ${n}`),
    ...[...actual].filter((n) => !expected.has(n))
        .map((n) => `unexpected ${what} ${n}`),
  ];
}

// Checks the day pages' event tables: each day with events has a first
// page, its pages (each of at most 1000 rows) list each of its events once,
// each with a thumbnail and a link to the event's sheet.
function checkDayTables(tally, pages, reportDir, events) {
  const problems = [];
  const days = dayPages(pages);
  const byDay = new Map();
  for (const row of events) {
    byDay.set(dayOf(row), [...(byDay.get(dayOf(row)) ?? []), row]);
  }
  for (const [day, rows] of byDay) {
    const names = days.get(day) ?? [];
    if (!names[0]) problems.push(`no page days/${day}.html`);
    const listed = [];
    names.forEach((name, k) => {
      if (!name) return problems.push(`days/${day}: no page ${k + 1}`);
      const page = pages.get(name);
      if (page.events.length > 1000) {
        problems.push(`${name}: ${page.events.length} rows, over 1000`);
      }
      for (const row of page.events) {
        listed.push(row.dir);
        const sheet = pathToFileURL(
            path.join(reportDir, 'events', `${row.dir}.html`)).href;
        if (row.pictures.length === 0) {
          problems.push(`${name}: ${row.dir} has no thumbnail`);
        }
        if (!row.links.some((href) => href.split('#')[0] === sheet)) {
          problems.push(`${name}: ${row.dir} has no link to its sheet`);
        }
      }
    });
    const twice = listed.filter((dir, k) => listed.indexOf(dir) !== k);
    problems.push(...twice.map((dir) => `days/${day}: ${dir} listed twice`));
    problems.push(...compareNames(`days/${day}: event`,
        new Set(rows.map((row) => row.dir)), new Set(listed)));
  }
  tally.record(
      `the day pages list every event of their day (${byDay.size} days), ` +
          'with a thumbnail and a link to its sheet',
      problems);
}

// Returns the problems of the sheet of event `dir`: its file rows against
// the manifest, each with the digest the manifest recorded, and each row's
// data-present against `expect(file)`.
function sheetProblems(pages, archive, dir, expect) {
  const name = `events/${dir}.html`;
  const sheet = pages.get(name);
  if (!sheet) return [`no sheet ${name}`];
  const manifest = archive.manifest(dir);
  const rows = new Map(sheet.files.map((row) => [row.file, row]));
  const problems = compareNames(`${name}: file`,
      new Set(manifest.keys()), new Set(rows.keys()));
  for (const [file, row] of rows) {
    if (row.present !== expect(file)) {
      problems.push(`${name}: ${file} data-present="${row.present}", ` +
          `expected "${expect(file)}"`);
    }
    if (manifest.has(file) && row.digest !== manifest.get(file)) {
      problems.push(`${name}: ${file} shows digest ${row.digest}, ` +
          `the manifest ${manifest.get(file)}`);
    }
  }
  return problems;
}

// Records the checks of the events' pages. `events`: the catalog's rows of
// the report's window; `changed` and `missing`: "<dir>/<file>" of the file
// altered and of the file removed after the sync; `undecodable`: the
// directories of events whose overview is no picture.
export function checkEvents(tally, pages, reportDir, archive,
    {events, changed, missing, undecodable}) {
  const sheets = new Set([...pages.keys()]
      .filter((name) => /^events\/[^/]+\.html$/.test(name))
      .map((name) => name.slice('events/'.length, -'.html'.length)));
  tally.record(`there is one sheet per event (${events.length} events)`,
      compareNames('sheet for event',
          new Set(events.map((row) => row.dir)), sheets));

  checkDayTables(tally, pages, reportDir, events);

  const [changedDir, changedFile] = changed.split('/');
  const [missingDir, missingFile] = missing.split('/');
  tally.record(
      `the sheet of ${changedDir} shows ${changedFile}, changed after the ` +
          'sync, with the digest it was archived with, and all its files ' +
          'as data-present="yes"',
      sheetProblems(pages, archive, changedDir, () => 'yes'));
  tally.record(
      `the sheet of ${missingDir} shows ${missingFile}, removed after the ` +
          'sync, as data-present="no" and its other files as "yes"',
      sheetProblems(pages, archive, missingDir,
          (file) => file === missingFile ? 'no' : 'yes'));
  const others = events.map((row) => row.dir)
      .filter((dir) => dir !== changedDir && dir !== missingDir);
  tally.record(
      `every other sheet (${others.length}) lists its manifest's files ` +
          'and digests, each with data-present="yes"',
      others.flatMap((dir) => sheetProblems(pages, archive, dir, () => 'yes')));

  for (const dir of undecodable) {
    const rows = [...pages.values()].flatMap((page) => page.events)
        .filter((row) => row.dir === dir);
    const problems = rows.length === 0 ? [`no day page lists ${dir}`] : [];
    for (const row of rows) {
      if (row.pictures.length === 0) problems.push('its row has no picture');
      if (!row.pictures.every(Boolean)) problems.push('its thumbnail is broken');
    }
    tally.record(
        `the thumbnail of ${dir}, whose overview is not a JPEG, loads`,
        problems);
  }
}
