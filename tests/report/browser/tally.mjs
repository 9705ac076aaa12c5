// The checks of one run: one line printed per check, as it is made, and a
// closing line that counts them.

export class Tally {
  constructor() {
    this.passed = 0;
    this.failed = 0;
  }

  // Records the check `name`: it passes when `problems` is empty. Prints
  // "ok: <name>", or "FAIL: <name>" followed by each problem on a line of
  // its own (the first 20 of them).
  record(name, problems) {
    if (problems.length === 0) {
      this.passed += 1;
      console.log(`ok: ${name}`);
      return;
    }
    this.failed += 1;
    console.log(`FAIL: ${name}`);
    for (const problem of problems.slice(0, 20)) console.log(`  ${problem}`);
    if (problems.length > 20) console.log(`  ... ${problems.length - 20} more`);
  }

  // Prints "report-browser: <p> passed, <f> failed" and returns the exit
  // status of the run: 0 when nothing failed, 1 otherwise.
  close() {
    console.log(`report-browser: ${this.passed} passed, ${this.failed} failed`);
    return this.failed === 0 && this.passed > 0 ? 0 : 1;
  }
}
