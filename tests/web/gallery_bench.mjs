// How the number of photos kept weighs on the web build's start: headless Chromium, the game
// served from this machine (no throttling: storage, not the network, is measured), the photos
// planted in IndexedDB by an earlier visit (tests/web/photos.mjs: 1024 x 768 photos of about
// 119 KB with 9 KB thumbnails). A benchmark: it reports figures, it checks no target.
//
//   node tests/web/gallery_bench.mjs [--build DIR] [--runs N] [--counts 0,200,1000] [--out FILE]
//
// For each count, each run in a fresh browser context: a first visit that takes in every package
// and lets the service worker take over, the photos planted, then a reload, measured:
//  - firstFrameMs: navigation to the title's first frame (window.tattooStudio.firstFrameMs);
//  - heldMB: bytes of the writable folder's files the page holds (in its file system) at the
//    first frame; jsHeapMB: the JS heap in use then, after a garbage collection (CDP
//    Performance.getMetrics, JSHeapUsedSize); wasmMB: the program's memory;
//  - galleryMs: from the door's tap (every package in) to the first page's thumbnails shown
//    (polled a frame and a dump at a time, so it counts in steps of those), and heldMB and
//    jsHeapMB again once every page has been turned and the gallery is back on its first.
// Medians of the runs go to standard output, every run to FILE (default
// DIR/bench/gallery.json). Exits 77 (skipped) without the build, chromium or playwright-core.
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";

import { lifeSizePhoto, plantPhotos } from "./photos.mjs";
import { browserOrSkip, launchOptions, serveBuild } from "./server.mjs";
import { commandLine, median } from "./script.mjs";

const { buildDir, option } = commandLine(import.meta.url);
const runs = Number(option("--runs", "3"));
const counts = option("--counts", "0,200,1000").split(",").map(Number);
const outFile = path.resolve(option("--out", path.join(buildDir, "bench", "gallery.json")));

const { chromium, chromiumPath } = await browserOrSkip(buildDir, ["index.html", "sw.js", "tattoo-studio.js", "tattoo-studio.wasm"]);
const site = await serveBuild(buildDir, { gzip: true });
const browser = await chromium.launch(launchOptions(chromiumPath));
const shared = lifeSizePhoto();
const MB = (b) => Math.round(b / 1e5) / 10;

async function oneRun(count) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  const page = await context.newPage();
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(e.message));
  const ts = (f, arg) => page.evaluate(f, arg);
  const firstFrame = () => page.waitForFunction(
      () => window.tattooStudio && window.tattooStudio.firstFrameMs !== null, null, { timeout: 120000, polling: 10 });

  await page.goto(site.url);
  await firstFrame();
  await ts(() => window.tattooStudio.assetsLoaded);
  await ts(() => navigator.serviceWorker.ready.then((reg) => new Promise((resolve) => {
    const w = reg.active;
    if (w.state === "activated") return resolve();
    w.addEventListener("statechange", () => { if (w.state === "activated") resolve(); });
  })));
  const names = [];
  for (let n = 1; n <= count; ++n) {
    const name = `photo-${String(n).padStart(6, "0")}`;
    names.push(`${name}.png`, `${name}-thumb.png`);
  }
  await plantPhotos(page, [], { names, ...shared });
  await page.reload({ waitUntil: "commit" });
  await firstFrame();
  const cdp = await context.newCDPSession(page);
  const memory = async () => {
    await cdp.send("HeapProfiler.collectGarbage");
    const { metrics } = await cdp.send("Performance.getMetrics");
    // The folder walked here rather than asked of the page, so that a build from before the
    // photos were read lazily is measured the same way.
    const held = await ts(() => {
      let bytes = 0, files = 0;
      const walk = (dir) => FS.readdir(dir).forEach((n) => {
        if (n === "." || n === "..") return;
        const node = FS.lookupPath(`${dir}/${n}`).node;
        if (FS.isDir(node.mode)) return walk(`${dir}/${n}`);
        files++;
        bytes += node.usedBytes || 0;
      });
      walk("/save");
      return { bytes, files };
    });
    return { heldMB: MB(held.bytes), files: held.files,
             jsHeapMB: MB(metrics.find((m) => m.name === "JSHeapUsedSize").value),
             wasmMB: MB(await ts(() => HEAP8.length)) };
  };
  await cdp.send("Performance.enable");
  const r = { count, firstFrameMs: Math.round(await ts(() => window.tattooStudio.firstFrameMs)) };
  r.atStart = await memory();

  // The gallery: the door, then every page turned and back to the first.
  const command = (line) => ts((l) => window.tattooStudio.command(l), line);
  const dump = async () => JSON.parse(await command("dump"));
  const tapNode = async (p) => {
    const n = (await dump()).nodes.find((m) => m.path === p);
    const x = (n.box[0] + n.box[2]) / 2, y = (n.box[1] + n.box[3]) / 2;
    await command(`down ${x} ${y}`);
    await command(`up ${x} ${y}`);
  };
  const shown = async () => {
    for (;;) {
      await command("frames 1");
      const d = await dump();
      if (d.scene === "Gallery_Screen" && !(d.state.picturesOnTheirWay > 0)) return d;
      await page.waitForTimeout(2);
    }
  };
  // Every package in again (from the worker's cache) before the door's tap, so that the gallery's
  // time is its pictures' and not its package's.
  await ts(() => window.tattooStudio.assetsLoaded);
  await command("wait 0.5");
  const t0 = await ts(() => performance.now());
  await tapNode("galleryButton");
  await command("frames 1");
  let d = await shown();
  r.galleryMs = Math.round((await ts(() => performance.now())) - t0);
  const pages = d.state.pageCount;
  for (let i = 1; i < pages; ++i) {
    await tapNode("nextButton");
    d = await shown();
  }
  for (let i = 1; i < pages; ++i) {
    await tapNode("previousButton");
    d = await shown();
  }
  r.pages = pages;
  r.afterEveryPage = await memory();
  r.errors = errors;
  await context.close();
  return r;
}

const results = [];
try {
  for (const count of counts) {
    for (let i = 0; i < runs; ++i) {
      const r = await oneRun(count);
      results.push(r);
      console.log(`${count} photos, run ${i + 1}: first frame ${r.firstFrameMs} ms, held ` +
                  `${r.atStart.heldMB} MB (JS heap ${r.atStart.jsHeapMB} MB, wasm ${r.atStart.wasmMB} MB); ` +
                  `gallery's first page ${r.galleryMs} ms; after ${r.pages} pages held ` +
                  `${r.afterEveryPage.heldMB} MB (JS heap ${r.afterEveryPage.jsHeapMB} MB, wasm ` +
                  `${r.afterEveryPage.wasmMB} MB)${r.errors.length ? ", errors: " + r.errors.join(" | ") : ""}`);
    }
  }
} finally {
  await browser.close();
  await site.close();
}

const summary = counts.map((count) => {
  const of = results.filter((r) => r.count === count);
  const pick = (f) => median(of.map(f));
  return { count, runs: of.length, firstFrameMs: pick((r) => r.firstFrameMs),
           heldMBAtStart: pick((r) => r.atStart.heldMB), jsHeapMBAtStart: pick((r) => r.atStart.jsHeapMB),
           wasmMBAtStart: pick((r) => r.atStart.wasmMB), galleryMs: pick((r) => r.galleryMs),
           heldMBAfterEveryPage: pick((r) => r.afterEveryPage.heldMB),
           jsHeapMBAfterEveryPage: pick((r) => r.afterEveryPage.jsHeapMB) };
});
mkdirSync(path.dirname(outFile), { recursive: true });
writeFileSync(outFile, JSON.stringify({ summary, results }, null, 1) + "\n");
for (const s of summary) console.log(`median: ${JSON.stringify(s)}`);
console.log(`written: ${outFile}`);
