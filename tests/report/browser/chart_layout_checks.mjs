// The charts as drawn: every text inside its drawing (the highest tick, the
// last label of a distribution), and the 85th percentile's label clear of
// every bar, on a laptop's screen and on a phone's.
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import {Tab} from './browser.mjs';
import {kPhone} from './phone_checks.mjs';

// Runs in a page: the problems of its charts' drawing, and how many marks
// it has.
function measureCharts() {
  const problems = [];
  let marks = 0;
  const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width &&
      a.y < b.y + b.height && b.y < a.y + a.height;
  document.querySelectorAll('svg.chart').forEach((svg, index) => {
    const chart = `chart ${index + 1} (${svg.getAttribute('aria-label')})`;
    const view = svg.viewBox.baseVal;
    for (const text of svg.querySelectorAll('text:not([transform])')) {
      const box = text.getBBox();
      if (box.x < view.x || box.y < view.y ||
          box.x + box.width > view.x + view.width ||
          box.y + box.height > view.y + view.height) {
        problems.push(`${chart}: "${text.textContent}" at ` +
            `${box.x.toFixed(0)},${box.y.toFixed(0)} ` +
            `${box.width.toFixed(0)}x${box.height.toFixed(0)} leaves the ` +
            `${view.width}x${view.height} drawing`);
      }
    }
    for (const label of svg.querySelectorAll('text.mark')) {
      ++marks;
      const box = label.getBBox();
      for (const bar of svg.querySelectorAll('rect')) {
        if (overlap(box, bar.getBBox())) {
          problems.push(`${chart}: "${label.textContent}" lies over a bar`);
        }
      }
    }
  });
  return {problems, marks};
}

// Records a check of the charts of each page of `names` (relative to
// `reportDir`) at 1280 px and on a phone; at least one must have a mark.
export async function checkChartLayout(tally, browser, reportDir, names) {
  const tab = await Tab.open(browser);
  const problems = [];
  let marks = 0;
  for (const screen of [{width: 1280, height: 800}, kPhone]) {
    await tab.page.setViewport(screen);
    for (const name of names) {
      await tab.visit(pathToFileURL(path.join(reportDir, name)).href);
      const found = await tab.page.evaluate(measureCharts);
      problems.push(...found.problems.map((p) =>
        `${name} at ${screen.width} px: ${p}`));
      marks += found.marks;
    }
  }
  await tab.page.close();
  if (marks === 0) problems.push('no chart has an 85th percentile to check');
  tally.record(`the charts of ${names.length} pages keep their text inside ` +
      'the drawing and the 85th percentile\'s label off the bars', problems);
}
