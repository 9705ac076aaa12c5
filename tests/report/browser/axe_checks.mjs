// Checks pages with axe-core, the accessibility engine, injected into each
// page (its Content-Security-Policy set aside so that the script may run).
import fs from 'node:fs';
import {createRequire} from 'node:module';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import {Tab} from './browser.mjs';

const axeSource = fs.readFileSync(
    createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// Returns the problems that axe finds on the page open in `tab` with an
// impact of "serious" or "critical", each with the elements at fault.
async function seriousViolations(tab) {
  await tab.page.addScriptTag({content: axeSource});
  const results = await tab.page.evaluate(
      () => window.axe.run(document, {resultTypes: ['violations']}));
  const problems = [];
  for (const violation of results.violations) {
    if (!['serious', 'critical'].includes(violation.impact)) continue;
    problems.push(`${violation.id} (${violation.impact}): ${violation.help}`);
    for (const node of violation.nodes.slice(0, 5)) {
      const summary = (node.failureSummary ?? '').replace(/\s+/g, ' ');
      problems.push(`  at ${node.target.join(' ')}: ${summary}`);
    }
    if (violation.nodes.length > 5) {
      problems.push(`  and ${violation.nodes.length - 5} more elements`);
    }
  }
  return problems;
}

// Records one check per page of `names` (relative to `reportDir`): axe
// finds no serious or critical violation.
export async function checkAccessibility(tally, browser, reportDir, names) {
  const tab = await Tab.open(browser, {bypassCsp: true});
  for (const name of names) {
    await tab.visit(pathToFileURL(path.join(reportDir, name)).href);
    tally.record(`${name}: axe finds no serious or critical violation`,
        await seriousViolations(tab));
  }
  await tab.page.close();
}
