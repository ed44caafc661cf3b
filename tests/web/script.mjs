// What every browser test and benchmark here begins and ends with: its command line and its
// checks, so that a new script reads its options and reports its failures as the others do.
import path from "node:path";
import { fileURLToPath } from "node:url";

// The script's folder (`here`), `option(name, fallback)`: the word after `name` on the command
// line, else `fallback`, and `pathOption`, the same resolved against the current directory; and
// `buildDir`, the web build the script runs against (--build, default build/web).
export function commandLine(metaUrl) {
  const here = path.dirname(fileURLToPath(metaUrl));
  const args = process.argv.slice(2);
  const option = (name, fallback) => {
    const i = args.indexOf(name);
    return i >= 0 && args[i + 1] ? args[i + 1] : fallback;
  };
  const pathOption = (name, fallback) => {
    const given = option(name, null);
    return given ? path.resolve(given) : fallback;
  };
  return { here, args, option, pathOption,
           buildDir: pathOption("--build", path.resolve(here, "../../build/web")) };
}

// `check(ok, what)` says each check as it is made ("ok" or "FAIL", after `prefix()`) and keeps
// the failed ones in `failures`; `noConsoleErrors(errors)` is the check every page run ends with;
// `finish()` exits 1 when any check failed.
export function checks(prefix = () => "") {
  const failures = [];
  function check(ok, what) {
    const said = prefix() + what;
    console.log(`${ok ? "ok  " : "FAIL"} ${said}`);
    if (!ok) failures.push(said);
    return ok;
  }
  function noConsoleErrors(errors) {
    check(errors.length === 0, `no console errors${errors.length ? ": " + errors.join(" | ") : ""}`);
  }
  function finish() {
    if (failures.length) {
      console.log(`${failures.length} check(s) failed`);
      process.exit(1);
    }
    console.log("all checks passed");
  }
  return { failures, check, noConsoleErrors, finish };
}

// A new page of `context` at `url` once the game has drawn its first frame, its console's errors
// and the page's own kept in `errors`.
export async function openGamePage(context, url, errors, timeout = 60000) {
  const page = await context.newPage();
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
  await page.goto(url);
  await page.waitForFunction(() => window.tattooStudio && window.tattooStudio.firstFrameMs !== null,
                             null, { timeout });
  return page;
}

// The middle of a benchmark's runs (the mean of the two middle ones for an even count).
export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
