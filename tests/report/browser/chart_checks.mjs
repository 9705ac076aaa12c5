// Checks that the report's figures are the archive's own: the tables behind
// its charts against `orvim-archive stats` and the catalog's events, day by
// day as stats counts them (UTC).
import {dayBounds, dayOf} from './archive.mjs';
import {dayPages} from './survey.mjs';

// Returns the problems of a chart's rows against `expected`, a Map from a
// group's key to its count (groups without events absent); `keyOf(row)` is
// a row's key. A row that counts 0 stands for a group without events.
function countProblems(expected, rows, keyOf) {
  if (!rows) return ['no such table'];
  const problems = [];
  const actual = new Map();
  for (const row of rows) {
    const key = keyOf(row);
    if (actual.has(key)) problems.push(`${key}: two rows`);
    actual.set(key, Number(row.count));
  }
  for (const key of new Set([...expected.keys(), ...actual.keys()])) {
    const want = expected.get(key) ?? 0;
    const got = actual.get(key) ?? 0;
    if (want !== got) problems.push(`${key}: ${got}, the archive says ${want}`);
  }
  return problems;
}

// Returns the counts of `stats` rows by `keyOf(row)`.
function countsOf(stats, keyOf) {
  return new Map(stats.map((row) => [keyOf(row), Number(row.count)]));
}

// Returns the problems of a histogram's rows, each counting the values from
// its data-from to its data-to, both included (no data-to: no end), against
// `values`; together the rows must count every value once.
function binProblems(rows, values) {
  if (!rows) return ['no such table'];
  const problems = [];
  let total = 0;
  for (const row of rows) {
    const from = Number(row.from);
    const to = row.to === undefined || row.to === '' ? Infinity : Number(row.to);
    const want = values.filter((v) => v >= from && v <= to).length;
    total += Number(row.count);
    if (Number(row.count) !== want) {
      problems.push(`${row.from} to ${row.to}: ${row.count}, ` +
          `the archive has ${want}`);
    }
  }
  if (total !== values.length) {
    problems.push(`the rows count ${total} events, the archive has ` +
        `${values.length}`);
  }
  return problems;
}

const byDayLane = (row) => `${row.day} ${row.lane}`;
const byHourLane = (row) => `${row.hour} ${row.lane}`;
const byClass = (row) => row.class;
const column = (events, name) => events.map((row) => Number(row[name]));

// Records the checks of the index's charts, over the report's window
// [from, to], whose events are `events`: vehicles per day and lane over the
// last 30 days that have events, per class, and per band of weight.
function checkIndex(tally, index, archive, from, to, events) {
  const dayLane = archive.stats(from, to, 'day,lane');
  const days = [...new Set(dayLane.map((row) => row.day))].slice(-30);
  const recent = dayLane.filter((row) => days.includes(row.day));
  tally.record('index.html: day-lane equals stats by=day,lane',
      countProblems(countsOf(recent, byDayLane), index.charts['day-lane'],
          byDayLane));
  tally.record('index.html: class equals stats by=class',
      countProblems(countsOf(archive.stats(from, to, 'class'), byClass),
          index.charts.class, byClass));
  tally.record('index.html: gvw counts the events by weight',
      binProblems(index.charts.gvw, column(events, 'gvw')));
}

// Records the checks of the charts of the first page of `day`, whose events
// are `events`: vehicles per hour and lane, the 85th percentile of speed,
// and the bands of speed and weight.
function checkDay(tally, page, name, day, archive, events) {
  const [from, to] = dayBounds(day);
  tally.record(`${name}: hour-lane equals stats by=hour,lane`,
      countProblems(countsOf(archive.stats(from, to, 'hour,lane'), byHourLane),
          page.charts['hour-lane'], byHourLane));
  const [{speed_p85: p85}] = archive.stats(from, to, 'day');
  tally.record(`${name}: data-speed-p85 equals stats by=day speed_p85`,
      Number(page.speedP85) === Number(p85) ? [] :
          [`data-speed-p85="${page.speedP85}", stats says ${p85}`]);
  tally.record(`${name}: speed counts the day's events by speed`,
      binProblems(page.charts.speed, column(events, 'speed')));
  tally.record(`${name}: gvw counts the day's events by weight`,
      binProblems(page.charts.gvw, column(events, 'gvw')));
}

// Records the checks of the charts of the index and of every day with
// events. `events`: the catalog's rows of the report's window [from, to].
export function checkCharts(tally, pages, archive, from, to, events) {
  const index = pages.get('index.html');
  if (index) checkIndex(tally, index, archive, from, to, events);
  const days = dayPages(pages);
  for (const day of new Set(events.map(dayOf))) {
    const name = days.get(day)?.[0];
    if (!name) continue;  // checkEvents tells of the missing page.
    checkDay(tally, pages.get(name), name, day, archive,
        events.filter((row) => dayOf(row) === day));
  }
}
