// Checks that hold for every page of the report: it opens cleanly from
// disk, its links lead to files, its pictures load.
import fs from 'node:fs';
import {fileURLToPath} from 'node:url';

// Returns why `href` does not lead to a file that exists, or null when it
// does. A #fragment is not part of the file.
export function linkProblem(href) {
  const url = new URL(href);
  if (url.protocol !== 'file:') return `leaves the report: ${href}`;
  url.hash = '';
  url.search = '';
  const file = fileURLToPath(url);
  if (!fs.existsSync(file)) return `no such file: ${file}`;
  if (!fs.statSync(file).isFile()) return `not a file: ${file}`;
  return null;
}

// Records the checks of every page of `pages` (see surveyReport).
export function checkPages(tally, pages) {
  const named = (name, problems) => problems.map((p) => `${name}: ${p}`);
  const problemsOf = (pick) =>
      [...pages].flatMap(([name, page]) => named(name, pick(page)));

  tally.record('the report has index.html and violations.html',
      ['index.html', 'violations.html'].filter((name) => !pages.has(name))
          .map((name) => `missing: ${name}`));
  tally.record(
      `every page (${pages.size}) opens from file:// with no console error, ` +
          'page error, failed request or dialog',
      problemsOf((page) => page.problems));
  tally.record('every link leads to a file that exists',
      problemsOf((page) => [...new Set(page.links)].map(linkProblem)
          .filter((problem) => problem !== null)));
  tally.record('every picture has loaded',
      problemsOf((page) => page.brokenPictures.map((src) => `broken: ${src}`)));
}
