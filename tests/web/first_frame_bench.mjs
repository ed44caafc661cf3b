// How fast the web build shows its first pictures on a phone's slow connection: headless
// Chromium with the network throttled through the DevTools protocol to 1.6 Mbit/s down (200 000
// bytes a second) and 150 ms of latency, the build served as a static host serves it (gzip,
// revalidation: tests/web/server.mjs). A benchmark: it reports figures, it checks no target.
//
//   node tests/web/first_frame_bench.mjs [--build DIR] [--runs N] [--out FILE]
//
// Each run, in a fresh browser context (no cache, no service worker):
//  - cold: navigation to the title screen's first frame (window.tattooStudio.firstFrameMs), and
//    when the script, the program and the title's package had arrived;
//  - to the book by the quickest taps: the play button at the first frame, the back's button as
//    soon as the choice has entered; how long each screen waited after its tap, against what
//    the network needed for the pictures still missing at the tap (their bytes at 200 000 B/s
//    plus one round trip); and whether every node of the book has its picture (the dump);
//  - warm: the throttle lifted until every package is in and the service worker is active, then
//    throttled again and the page reloaded: served from the worker's cache;
//  - for both, when each step of the start was done (window.tattooStudio.steps: the program's
//    last byte, its compile, the runtime, the storage read back, the title's package landed and
//    decoded, the game started, the first frame).
// Medians of the runs go to standard output, every run to FILE (default DIR/bench/first-frame.json).
// Exits 77 (skipped) without the build, chromium or playwright-core.
import { mkdirSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import { gzipSync } from "node:zlib";
import { readFileSync } from "node:fs";

import { browserOrSkip, launchOptions, serveBuild } from "./server.mjs";
import { commandLine, median } from "./script.mjs";

const { buildDir, option } = commandLine(import.meta.url);
const runs = Number(option("--runs", "5"));
const outFile = path.resolve(option("--out", path.join(buildDir, "bench", "first-frame.json")));

const kThroughput = 200000;  // bytes per second
const kLatencyMs = 150;
const throttled = { offline: false, latency: kLatencyMs, downloadThroughput: kThroughput,
                    uploadThroughput: kThroughput };
const open = { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 };

const { chromium, chromiumPath } = await browserOrSkip(buildDir, ["index.html", "sw.js", "tattoo-studio.js", "tattoo-studio.wasm"]);

const gz = (f) => gzipSync(readFileSync(path.join(buildDir, f)), { level: 9 }).length;
const sizes = {
  "tattoo-studio.wasm": statSync(path.join(buildDir, "tattoo-studio.wasm")).size,
  "tattoo-studio.wasm gzip": gz("tattoo-studio.wasm"),
  "tattoo-studio.js": statSync(path.join(buildDir, "tattoo-studio.js")).size,
  "tattoo-studio.js gzip": gz("tattoo-studio.js"),
  "index.html gzip": gz("index.html"),
  "packs/title.pack": statSync(path.join(buildDir, "packs/title.pack")).size,
  "packs/title.pack gzip": gz("packs/title.pack"),
};

const site = await serveBuild(buildDir, { gzip: true });
const browser = await chromium.launch(launchOptions(chromiumPath));

async function oneRun() {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await context.newPage();
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(e.message));
  const cdp = await context.newCDPSession(page);
  await cdp.send("Network.enable");
  await cdp.send("Network.emulateNetworkConditions", throttled);
  const r = {};
  const ts = (f, arg) => page.evaluate(f, arg);

  await page.goto(site.url, { waitUntil: "commit" });
  await page.waitForFunction(() => window.tattooStudio && window.tattooStudio.firstFrameMs !== null,
                             null, { timeout: 60000, polling: 10 });
  r.coldFirstFrameMs = await ts(() => window.tattooStudio.firstFrameMs);
  r.coldSteps = await ts(() => window.tattooStudio.steps || null);
  Object.assign(r, await ts(() => {
    const end = (suffix) => {
      const e = performance.getEntriesByType("resource").find((x) => x.name.endsWith(suffix));
      return e ? Math.round(e.responseEnd) : null;
    };
    return { scriptArrivedMs: end("/tattoo-studio.js"), programArrivedMs: end("/tattoo-studio.wasm"),
             titleArrivedMs: end("/packs/title.pack"),
             pageArrivedMs: Math.round(performance.getEntriesByType("navigation")[0].responseEnd) };
  }));

  // The quickest taps: at the first frame, and as soon as the choice is there.
  const box = await page.locator("#canvas").boundingBox();
  const toPage = ([x, y]) => [box.x + (x * box.width) / 1024, box.y + ((768 - y) * box.height) / 768];
  const centreOf = async (p) => {
    const d = JSON.parse(await ts(() => window.tattooStudio.command("dump")));
    await ts(() => window.tattooStudio.release());
    const n = d.nodes.find((m) => m.path === p);
    return toPage([(n.box[0] + n.box[2]) / 2, (n.box[1] + n.box[3]) / 2]);
  };
  const outstanding = async (names) => {
    const list = await ts(() => window.tattooStudio.packages());
    let bytes = 0;
    for (const p of list)
      if (names.includes(p.name) && p.state !== "mounted") bytes += p.bytes - p.received;
    return bytes;
  };
  const needs = await ts(() => tsBuild.screens);
  const tapAndWait = async (node, screen) => {
    const [x, y] = await centreOf(node);
    const missing = await outstanding(needs[screen]);
    const tapMs = await ts(() => performance.now());
    await page.mouse.click(x, y);
    await page.waitForFunction((s) => window.tattooStudio.scenes.some((e) => e.scene === s), screen,
                               { timeout: 60000, polling: 10 });
    const entered = await ts((s) => window.tattooStudio.scenes.find((e) => e.scene === s).ms, screen);
    return { waitMs: Math.round(entered - tapMs), enteredMs: Math.round(entered),
             missingBytes: missing,
             networkNeedsMs: missing ? Math.round(kLatencyMs + (1000 * missing) / kThroughput) : 0 };
  };
  r.choice = await tapAndWait("playButton", "Level_Screen");
  r.book = await tapAndWait("viewButtons[0]", "Level_screen_book");
  const book = JSON.parse(await ts(() => window.tattooStudio.command("dump")));
  r.bookNodes = book.nodes.length;
  r.bookNodesWithoutPicture = book.nodes.filter((n) => n.texture === null).map((n) => n.path);
  r.packages = (await ts(() => window.tattooStudio.packages()))
                   .map((p) => [p.name, Math.round(p.startedMs), Math.round(p.mountedMs)]);

  // Warm: everything in, the worker active, then the same slow network again.
  await cdp.send("Network.emulateNetworkConditions", open);
  await ts(() => window.tattooStudio.assetsLoaded);
  await ts(() => navigator.serviceWorker.ready.then((reg) => new Promise((resolve) => {
    const w = reg.active;
    if (w.state === "activated") return resolve();
    w.addEventListener("statechange", () => { if (w.state === "activated") resolve(); });
  })));
  await cdp.send("Network.emulateNetworkConditions", throttled);
  await page.reload({ waitUntil: "commit" });
  await page.waitForFunction(() => window.tattooStudio && window.tattooStudio.firstFrameMs !== null,
                             null, { timeout: 60000, polling: 10 });
  r.warmFirstFrameMs = await ts(() => window.tattooStudio.firstFrameMs);
  r.warmSteps = await ts(() => window.tattooStudio.steps || null);
  r.warmControlled = await ts(() => !!navigator.serviceWorker.controller);
  r.errors = errors;
  await context.close();
  return r;
}

const results = [];
try {
  for (let i = 0; i < runs; ++i) {
    const r = await oneRun();
    results.push(r);
    console.log(`run ${i + 1}: cold ${r.coldFirstFrameMs.toFixed(0)} ms, warm ` +
                `${r.warmFirstFrameMs.toFixed(0)} ms, choice waited ${r.choice.waitMs} ms ` +
                `(network needed ${r.choice.networkNeedsMs}), book waited ${r.book.waitMs} ms ` +
                `(network needed ${r.book.networkNeedsMs}), book nodes without a picture: ` +
                `${r.bookNodesWithoutPicture.length}${r.errors.length ? ", errors: " + r.errors.join(" | ") : ""}`);
  }
} finally {
  await browser.close();
  await site.close();
}

const pick = (f) => Math.round(median(results.map(f)));
// Each step of the start (window.tattooStudio.steps), the median of the runs, in the order done.
const stepsOf = (key) => {
  const names = Object.keys(results[0][key] || {});
  names.sort((a, b) => results[0][key][a] - results[0][key][b]);
  return Object.fromEntries(names.map((n) => [n, pick((r) => r[key][n])]));
};
const summary = {
  network: `${kThroughput} B/s down, ${kLatencyMs} ms latency (CDP Network.emulateNetworkConditions)`,
  runs,
  sizes,
  median: {
    pageArrivedMs: pick((r) => r.pageArrivedMs),
    scriptArrivedMs: pick((r) => r.scriptArrivedMs),
    programArrivedMs: pick((r) => r.programArrivedMs),
    titleArrivedMs: pick((r) => r.titleArrivedMs),
    coldFirstFrameMs: pick((r) => r.coldFirstFrameMs),
    warmFirstFrameMs: pick((r) => r.warmFirstFrameMs),
    choiceWaitMs: pick((r) => r.choice.waitMs),
    choiceNetworkNeedsMs: pick((r) => r.choice.networkNeedsMs),
    bookWaitMs: pick((r) => r.book.waitMs),
    bookNetworkNeedsMs: pick((r) => r.book.networkNeedsMs),
    bookEnteredAfterFirstFrameMs: pick((r) => r.book.enteredMs - r.coldFirstFrameMs),
  },
  coldSteps: stepsOf("coldSteps"),
  warmSteps: stepsOf("warmSteps"),
  bookNodesWithoutPicture: [...new Set(results.flatMap((r) => r.bookNodesWithoutPicture))],
  warmControlled: results.every((r) => r.warmControlled),
  results,
};
mkdirSync(path.dirname(outFile), { recursive: true });
writeFileSync(outFile, JSON.stringify(summary, null, 1) + "\n");
console.log(`sizes: ${JSON.stringify(sizes)}`);
console.log(`median of ${runs}: ${JSON.stringify(summary.median)}`);
console.log(`cold steps (ms from navigation): ${JSON.stringify(summary.coldSteps)}`);
console.log(`warm steps (ms from navigation): ${JSON.stringify(summary.warmSteps)}`);
console.log(`book nodes without a picture: ${summary.bookNodesWithoutPicture.join(", ") || "none"}`);
console.log(`written: ${outFile}`);
