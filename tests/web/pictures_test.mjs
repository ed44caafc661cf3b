// Every picture of the web packages, decoded both ways and held pixel against pixel: the PNG of
// the asset folder through the engine's decoder, and the package's WebP through the browser's
// decoder as the page does it (the file it writes into the asset folder), each read as the
// texture cache reads it and premultiplied as the engine uploads (ts_web_uploaded_picture).
// Every channel must be equal.
//
//   node tests/web/pictures_test.mjs [--build DIR] [--assets DIR]
//
// Exits 77 (skipped) without the build, chromium or playwright-core.
import { readFileSync, readdirSync } from "node:fs";
import path from "node:path";

import { browserOrSkip, launchOptions, serveBuild } from "./server.mjs";
import { commandLine } from "./script.mjs";

const { here, buildDir, pathOption } = commandLine(import.meta.url);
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

    // A few pictures a call: the PNG goes into the page's file system, both files go through the
    // engine, and only the differences come back.
    let compared = 0, channels = 0;
    for (let i = 0; i < pictures.length; i += 8) {
      const batch = pictures.slice(i, i + 8).map((p) => ({
        name: p.name, png: readFileSync(path.join(assetDir, p.name)).toString("base64") }));
      const results = await page.evaluate((batch) => {
        function uploaded(file) {
          const at = Module.ccall("ts_web_uploaded_picture", "number", ["string"], [file]);
          if (!at) return null;
          const size = new Uint32Array(HEAPU8.buffer, at, 2);
          const w = size[0], h = size[1];
          const pixels = HEAPU8.slice(at + 8, at + 8 + w * h * 4);
          Module._free(at);
          return { w, h, pixels };
        }
        try { FS.mkdir("/pixel-test"); } catch (err) { /* there from the batch before */ }
        return batch.map(({ name, png }) => {
          const file = "/pixel-test/" + name;
          FS.writeFile(file, Uint8Array.from(atob(png), (c) => c.charCodeAt(0)));
          const engine = uploaded(file);
          FS.unlink(file);
          const browser = uploaded("/assets/" + name);
          if (!engine || !browser) return { name, error: `${engine ? "" : "PNG "}${browser ? "" : "WebP "}gave no picture` };
          if (engine.w !== browser.w || engine.h !== browser.h)
            return { name, error: `${browser.w} x ${browser.h} from the WebP, ${engine.w} x ${engine.h} from the PNG` };
          let differ = 0, first = -1;
          for (let k = 0; k < engine.pixels.length; ++k) {
            if (engine.pixels[k] !== browser.pixels[k]) { if (first < 0) first = k; ++differ; }
          }
          if (!differ) return { name, channels: engine.pixels.length };
          const px = first >> 2;
          return { name, error: `${differ} channels differ, the first at (${px % engine.w}, ${Math.floor(px / engine.w)}): ` +
                   `PNG ${Array.from(engine.pixels.subarray(px * 4, px * 4 + 4))}, WebP ${Array.from(browser.pixels.subarray(px * 4, px * 4 + 4))}` };
        });
      }, batch);
      for (const r of results) {
        if (r.error) failures.push(`${way}: ${r.name}: ${r.error}`);
        else { compared += 1; channels += r.channels; }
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
