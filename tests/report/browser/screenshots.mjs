// Full-page screenshots of pages as a laptop and a phone show them.
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import {Tab} from './browser.mjs';
import {kPhone} from './phone_checks.mjs';

const screens = [{width: 1280, height: 800}, kPhone];

// Takes the screenshots of `shots` ({label, name}: `name` relative to
// `reportDir`) into `outDir` as <label>-<width>.png, prints each path, and
// records a check that every one was taken. A page laid out wider than the
// screen (which a phone shows zoomed out) gets a note.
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
        const width = await tab.page.evaluate(
            () => document.documentElement.scrollWidth);
        if (width > screen.width) {
          console.log(`note: ${name} is laid out ${width} px wide on a ` +
              `${screen.width} px screen`);
        }
      } catch (error) {
        problems.push(`${file}: ${error.message}`);
      }
    }
  }
  await tab.page.close();
  tally.record(`screenshots at ${screens.map((s) => s.width).join(' and ')} ` +
      'px wide', problems);
}
