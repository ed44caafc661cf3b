// Every picture of the web packages, decoded both ways and held pixel against pixel: the PNG of
// the asset folder through the native build's decoder (the headless program's `pixels`), and the
// package's WebP through the browser's decoder as the page does it (the file it writes into the
// asset folder, read as the texture cache reads it: ts_web_uploaded_picture), each premultiplied
// as the engine uploads. Every channel must be equal (their SHA-256 the same).
//
//   node tests/web/pictures_test.mjs [--build DIR] [--assets DIR] [--native PROGRAM]
//
// Exits 77 (skipped) without the build, chromium or playwright-core; says it skipped, and
// passes, without a native build (build/dev) to hold the pictures against.
import { readFileSync, readdirSync } from "node:fs";
import path from "node:path";

import { nativeDigests } from "./photos.mjs";
import { browserOrSkip, launchOptions, serveBuild } from "./server.mjs";
import { commandLine } from "./script.mjs";

const { here, buildDir, option, pathOption } = commandLine(import.meta.url);
const assetDir = pathOption("--assets", path.resolve(here, "../../assets"));

const { chromium, chromiumPath } = await browserOrSkip(buildDir, ["index.html", "tattoo-studio.js", "tattoo-studio.wasm", "packs/title.pack"]);

// The pictures the packages carry, each with its package (the index of each packs/*.pack).
function packagedPictures() {
  const out = [];
  for (const f of readdirSync(path.join(buildDir, "packs")).sort()) {
    const bytes = readFileSync(path.join(buildDir, "packs", f));
    const indexBytes = bytes.readUInt32LE(4);
    const index = JSON.parse(bytes.subarray(8, 8 + indexBytes).toString("utf8"));
    let at = 8 + indexBytes;
    for (const [name, size] of index.files) {
      const head = bytes.subarray(at, at + 12);
      if (name.endsWith(".png")) {
        out.push({ name, pack: f, webp: head.toString("latin1", 0, 4) === "RIFF" &&
                                        head.toString("latin1", 8, 12) === "WEBP" });
      }
      at += size;
    }
  }
  return out;
}

const pictures = packagedPictures();
const native = nativeDigests(pictures.map((p) => path.join(assetDir, p.name)), option("--native", ""));
if (!native) {
  console.log("SKIPPED: no native build (build/dev/bin/tattoo-studio) to hold the pictures against");
  process.exit(0);
}
const failures = [];
const site = await serveBuild(buildDir);
const browser = await chromium.launch(launchOptions(chromiumPath));
try {
  const notWebp = pictures.filter((p) => !p.webp).map((p) => `${p.pack}: ${p.name}`);
  if (notWebp.length) failures.push(`pictures packaged as something else than WebP: ${notWebp.join(", ")}`);

  // Where the browser allows (Chromium does) a worker decodes, reading the pixels through a 2D
  // canvas once its probe says it premultiplies as the engine does; elsewhere the main thread
  // (here a page without OffscreenCanvas), and through WebGL where a 2D canvas rounds otherwise
  // (here one whose faint pixels come back a step off).
  const offRounding = () => {
    const read = CanvasRenderingContext2D.prototype.getImageData;
    CanvasRenderingContext2D.prototype.getImageData = function (...args) {
      const image = read.apply(this, args);
      for (let i = 0; i < image.data.length; i += 4)
        if (image.data[i + 3] > 0 && image.data[i + 3] < 128) image.data[i] ^= 1;
      return image;
    };
  };
  for (const way of ["worker 2d", "page 2d", "page webgl"]) {
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
    if (way.startsWith("page")) await context.addInitScript(() => { delete window.OffscreenCanvas; });
    if (way === "page webgl") await context.addInitScript(offRounding);
    const page = await context.newPage();
    const pageErrors = [];
    page.on("pageerror", (e) => pageErrors.push(String(e)));
    page.on("console", (m) => { if (m.type() === "error") pageErrors.push(m.text()); });
    await page.goto(site.url);
    await page.waitForFunction(() => window.tattooStudio && window.tattooStudio.firstFrameMs > 0, null, { timeout: 60000 });
    // Every package's pictures in the asset folder (a screen has only its own and its
    // neighbours').
    await page.evaluate(() => window.tattooStudio.allPictures());
    const where = await page.evaluate(() => Module.tsPictures.where());
    if (where !== way) failures.push(`${way}: the pictures were decoded ${where}`);
    const log = await page.evaluate(() => window.tattooStudio.log.slice());
    if (log.some((l) => l.startsWith("pictures:"))) failures.push(`the page said: ${log.join(" | ")}`);

    // A few pictures a call: the digest of what the texture cache uploads for each.
    let compared = 0, channels = 0;
    for (let i = 0; i < pictures.length; i += 8) {
      const batch = pictures.slice(i, i + 8).map((p) => p.name);
      const results = await page.evaluate(async (batch) => {
        const hex = (b) => Array.from(new Uint8Array(b), (x) => x.toString(16).padStart(2, "0")).join("");
        const out = [];
        for (const name of batch) {
          const at = Module.ccall("ts_web_uploaded_picture", "number", ["string"], ["/assets/" + name]);
          if (!at) { out.push({ name, error: "the WebP gave no picture" }); continue; }
          const size = new Uint32Array(HEAPU8.buffer, at, 2);
          const w = size[0], h = size[1];
          const uploaded = HEAPU8.slice(at, at + 8 + w * h * 4);
          Module._free(at);
          out.push({ name, w, h, digest: hex(await crypto.subtle.digest("SHA-256", uploaded)) });
        }
        return out;
      }, batch);
      for (const r of results) {
        const n = native.get(path.join(assetDir, r.name));
        if (r.error || n.error) failures.push(`${way}: ${r.name}: ${r.error || n.error}`);
        else if (r.w !== n.width || r.h !== n.height)
          failures.push(`${way}: ${r.name}: ${r.w} x ${r.h} from the WebP, ${n.width} x ${n.height} from the PNG`);
        else if (r.digest !== n.digest) failures.push(`${way}: ${r.name}: the pixels differ from the PNG's`);
        else { compared += 1; channels += r.w * r.h * 4; }
      }
    }
  console.log(`${way}: ${compared} of ${pictures.length} pictures equal in every channel (${channels} channels), premultiplied`);
  if (pageErrors.length) failures.push(`${way}: page errors: ${pageErrors.join(" | ")}`);
  await context.close();
  }
} finally {
  await browser.close();
  await site.close();
}
for (const f of failures) console.log(`FAIL ${f}`);
process.exit(failures.length ? 1 : 0);
