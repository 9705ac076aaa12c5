// Debian's Chromium, headless, driven over the DevTools protocol by
// puppeteer-core (which never downloads a browser of its own), and a tab
// that opens pages and collects what went wrong on each.
import puppeteer from 'puppeteer-core';

const chromium = process.env.CHROMIUM ?? '/usr/bin/chromium';

// Starts the browser. As root, Chromium runs only without its sandbox.
export function launchBrowser() {
  const args = ['--no-first-run', '--disable-gpu'];
  if (process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({executablePath: chromium, headless: true, args});
}

// Runs in every document before its own scripts: alert, confirm and prompt
// record their calls in window.__dialogs instead of showing anything.
function trapDialogs() {
  window.__dialogs = [];
  for (const name of ['alert', 'confirm', 'prompt']) {
    window[name] = (...args) => {
      window.__dialogs.push(`${name}(${args.join(', ')})`);
    };
  }
}

// Runs in a page: makes every picture load now, lazy ones included, and
// resolves once each has loaded or failed (or after 10 seconds).
function loadAllPictures() {
  const pending = [...document.images].map((img) => {
    img.loading = 'eager';
    if (img.complete) return null;
    return new Promise((resolve) => {
      img.addEventListener('load', resolve, {once: true});
      img.addEventListener('error', resolve, {once: true});
    });
  });
  const timeout = new Promise((resolve) => setTimeout(resolve, 10000));
  return Promise.race([Promise.all(pending), timeout]);
}

// One browser tab. Its page is `page`, for the checks to read.
export class Tab {
  // Opens a tab. With `bypassCsp`, the pages' Content-Security-Policy is
  // not applied, so that what a page does is seen whatever its policy
  // would forbid.
  static async open(browser, {bypassCsp = false} = {}) {
    const page = await browser.newPage();
    await page.setBypassCSP(bypassCsp);
    await page.evaluateOnNewDocument(trapDialogs);
    return new Tab(page);
  }

  constructor(page) {
    this.page = page;
    this.problems = [];
    page.on('console', (message) => {
      if (message.type() === 'error') {
        this.problems.push(`console error: ${message.text()}`);
      }
    });
    page.on('pageerror', (error) => {
      this.problems.push(`page error: ${error.message}`);
    });
    page.on('request', (request) => {
      if (!/^(file|data|blob|about):/.test(request.url())) {
        this.problems.push(`request off the report: ${request.url()}`);
      }
    });
    page.on('requestfailed', (request) => {
      const reason = request.failure()?.errorText ?? 'failed';
      this.problems.push(`failed request: ${request.url()} (${reason})`);
    });
    page.on('dialog', async (dialog) => {
      this.problems.push(`dialog shown: ${dialog.type()} ${dialog.message()}`);
      await dialog.dismiss();
    });
  }

  // Loads `url`, waits until every picture has loaded or failed, and
  // returns what went wrong meanwhile: console errors, uncaught errors,
  // failed requests, requests for anything but local files, and calls of
  // alert, confirm or prompt.
  async visit(url) {
    this.problems = [];
    await this.page.goto(url, {waitUntil: 'load'});
    await this.page.evaluate(loadAllPictures);
    const dialogs = await this.page.evaluate(() => window.__dialogs);
    for (const call of dialogs) this.problems.push(`dialog called: ${call}`);
    return this.problems;
  }
}
