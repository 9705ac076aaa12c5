// One visit of every page of the report, in a tab that applies the pages'
// own Content-Security-Policy, as a person opening them from disk would;
// what each page holds, for the checks to read.
import fs from 'node:fs';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import {Tab} from './browser.mjs';

// Returns the paths of every .html file under `reportDir`, relative to it
// ("index.html", "days/2025-12-16.html", ...), sorted.
export function listPages(reportDir) {
  return fs.readdirSync(reportDir, {recursive: true})
      .filter((name) => name.endsWith('.html'))
      .sort();
}

// Returns the pages of each day: a Map from YYYY-MM-DD to the names of its
// first page and its continuation pages, in order.
export function dayPages(pages) {
  const days = new Map();
  for (const name of pages.keys()) {
    const match = /^days\/(\d{4}-\d{2}-\d{2})(?:-(\d+))?\.html$/.exec(name);
    if (!match) continue;
    if (!days.has(match[1])) days.set(match[1], []);
    days.get(match[1])[match[2] ? Number(match[2]) - 1 : 0] = name;
  }
  return days;
}

// Runs in a page: what the checks need of it. Chart tables give the data
// attributes of their rows that carry a count.
function readPage() {
  const all = (selector, within = document) =>
      [...within.querySelectorAll(selector)];
  const loaded = (img) => img.complete && img.naturalWidth > 0;
  const charts = {};
  for (const table of all('table[data-chart]')) {
    charts[table.dataset.chart] =
        all('tr[data-count]', table).map((tr) => ({...tr.dataset}));
  }
  return {
    links: all('a[href]').map((a) => a.href),
    navigation: all('nav a[href]').map((a) => ({
      href: a.href, rel: a.rel, label: a.closest('nav').ariaLabel,
    })),
    brokenPictures: [...document.images].filter((img) => !loaded(img))
        .map((img) => img.getAttribute('src')),
    charts,
    speedP85: document.querySelector('[data-speed-p85]')?.dataset.speedP85,
    events: all('table.events tr[data-dir]').map((tr) => ({
      dir: tr.dataset.dir,
      plate: tr.querySelector('td.plate')?.textContent,
      pictures: all('img', tr).map(loaded),
      links: all('a[href]', tr).map((a) => a.href),
    })),
    files: all('tr[data-file]').map((tr) => ({
      ...tr.dataset,
      digest: tr.querySelector('td.digest')?.textContent,
    })),
  };
}

// Visits every page under `reportDir`, a few at a time, and returns a Map
// from its relative path to {url, problems, links, navigation (the links of
// its <nav> elements: href, rel, the nav's label), brokenPictures, charts,
// speedP85, events, files}, in the order of listPages. A page that cannot be
// opened has that as its problem and holds nothing.
export async function surveyReport(browser, reportDir) {
  const names = listPages(reportDir);
  const found = new Map();
  const visitSome = async () => {
    const tab = await Tab.open(browser);
    for (let name = names.pop(); name !== undefined; name = names.pop()) {
      found.set(name, await surveyPage(tab, reportDir, name));
    }
    await tab.page.close();
  };
  await Promise.all(Array.from({length: 3}, visitSome));
  return new Map(listPages(reportDir).map((name) => [name, found.get(name)]));
}

// Returns what the page `name` holds, visited in `tab`.
async function surveyPage(tab, reportDir, name) {
  const url = pathToFileURL(path.join(reportDir, name)).href;
  try {
    const problems = [...await tab.visit(url)];
    return {url, problems, ...await tab.page.evaluate(readPage)};
  } catch (error) {
    return {
      url, problems: [`cannot open: ${error.message}`], links: [],
      navigation: [],
      brokenPictures: [], charts: {}, events: [], files: [],
    };
  }
}
