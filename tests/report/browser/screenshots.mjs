// Full-page screenshots of pages as a laptop and a phone show them.
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import {Tab} from './browser.mjs';

const screens = [
  {width: 1280, height: 800},
  {width: 390, height: 844, isMobile: true, hasTouch: true},
];

// Takes the screenshots of `shots` ({label, name}: `name` relative to
// `reportDir`) into `outDir` as <label>-<width>.png, prints each path, and
// records a check that every one was taken.
export async function takeScreenshots(tally, browser, reportDir, shots,
    outDir) {
  const tab = await Tab.open(browser);
  const problems = [];
  for (const screen of screens) {
    await tab.page.setViewport(screen);
    for (const {label, name} of shots) {
      const file = path.join(outDir, `${label}-${screen.width}.png`);
      try {
        await tab.visit(pathToFileURL(path.join(reportDir, name)).href);
        await tab.page.screenshot({path: file, fullPage: true});
        console.log(`screenshot: ${file}`);
      } catch (error) {
        problems.push(`${file}: ${error.message}`);
      }
    }
  }
  await tab.page.close();
  tally.record(`screenshots at ${screens.map((s) => s.width).join(' and ')} ` +
      'px wide', problems);
}
