// The web build in a real browser: Debian's chromium, headless, driven by playwright-core. Loads
// the page from a local server, waits for the first frame, taps the play button with real pointer
// events on the canvas, checks the activity choice through the automation function and a
// screenshot, plays one design to the saved picture, takes the photo the Done kept out of the
// gallery past the parental gate as a download, reloads and finds the picture kept in IndexedDB.
// Any console error or page error fails the run.
//
//   node browser_test.mjs [--build DIR] [--out DIR]
//
// DIR defaults to build/web of the source tree; screenshots and the timings go to --out (default
// DIR/browser-test). Exits 77 (skipped) when the web build, chromium or playwright-core is missing.
import { mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { playDesignInPage } from "./player.js";
import { browserOrSkip, launchOptions, serveBuild } from "./server.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && args[i + 1] ? path.resolve(args[i + 1]) : fallback;
};
const buildDir = option("--build", path.resolve(here, "../../build/web"));
const outDir = option("--out", path.join(buildDir, "browser-test"));

const { chromium, chromiumPath } = await browserOrSkip(buildDir, ["index.html", "tattoo-studio.js", "tattoo-studio.wasm", "sw.js", "packs/title.pack"]);

// ---- A static server for the build folder ---------------------------------------------------

const site = await serveBuild(buildDir);
const address = site.url;

// ---- Checks ---------------------------------------------------------------------------------

const failures = [];
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures.push(what);
  return ok;
}

mkdirSync(outDir, { recursive: true });
const browser = await chromium.launch(launchOptions(chromiumPath));
const consoleErrors = [];
let timings = {};
try {
  // A wider window than 4:3: the canvas must keep its shape, centred.
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
  const page = await context.newPage();
  // Object URLs the page makes and has not revoked yet: a download must not keep its bytes alive.
  await page.addInitScript(() => {
    const made = new Set();
    window.tsTest = { objectUrls: made };
    const create = URL.createObjectURL.bind(URL);
    const revoke = URL.revokeObjectURL.bind(URL);
    URL.createObjectURL = (o) => { const u = create(o); made.add(u); return u; };
    URL.revokeObjectURL = (u) => { made.delete(u); revoke(u); };
  });
  page.on("console", (m) => {
    if (m.type() === "error") consoleErrors.push(m.text());
  });
  page.on("pageerror", (e) => consoleErrors.push(`page error: ${e.message}`));

  const started = Date.now();
  await page.goto(address);
  await page.waitForFunction(() => window.tattooStudio && window.tattooStudio.firstFrameMs !== null,
                             null, { timeout: 60000 });
  timings.firstFrameMs = await page.evaluate(() => window.tattooStudio.firstFrameMs);
  check(true, `first frame ${timings.firstFrameMs.toFixed(0)} ms after navigation (${Date.now() - started} ms wall)`);
  check((await page.evaluate(() => window.tattooStudio.failure)) === null, "the game started");

  // The canvas keeps 4:3 and fits the window; the page does not scroll.
  const box = await page.locator("#canvas").boundingBox();
  check(Math.abs(box.width / box.height - 4 / 3) < 0.01 && Math.abs(box.height - 800) < 1,
        `the canvas keeps 4:3 (${box.width} x ${box.height})`);
  check(await page.evaluate(() => document.documentElement.scrollHeight <= innerHeight &&
                                  document.documentElement.scrollWidth <= innerWidth),
        "no scroll bars");

  // Design units (origin bottom left) to page pixels.
  const toPage = ([x, y]) => [box.x + (x * box.width) / 1024, box.y + ((768 - y) * box.height) / 768];
  const dump = async () => JSON.parse(await page.evaluate((l) => window.tattooStudio.command(l), "dump"));
  const nodeCentre = (d, p) => {
    const n = d.nodes.find((m) => m.path === p);
    return n ? [(n.box[0] + n.box[2]) / 2, (n.box[1] + n.box[3]) / 2] : null;
  };

  let d = await dump();
  check(d.scene === "Main_Screen", `the first screen is Main_Screen (${d.scene})`);
  await page.screenshot({ path: path.join(outDir, "1-main-screen.png") });
  const play = nodeCentre(d, "playButton");
  // The dump held the clock; real time runs the game again for the real tap.
  await page.evaluate(() => window.tattooStudio.release());
  const [px, py] = toPage(play);
  await page.mouse.click(px, py);
  await page.waitForTimeout(800);
  d = await dump();
  check(d.scene === "Level_Screen", `the play button leads to the activity choice (${d.scene})`);
  check(d.nodes.some((n) => n.path === "viewButtons[0]") && d.nodes.some((n) => n.path === "viewButtons[3]"),
        "the activity choice shows its buttons");
  await page.evaluate(() => window.tattooStudio.command("frames 1"));
  const choiceShot = await page.locator("#canvas").screenshot({ path: path.join(outDir, "2-activity-choice.png") });
  const looks = await page.evaluate(async (b64) => {
    const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${b64}`)).blob());
    const c = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
    c.drawImage(bitmap, 0, 0);
    const colours = new Set();
    for (let y = 4; y < bitmap.height; y += 16)
      for (let x = 4; x < bitmap.width; x += 16) {
        const p = c.getImageData(x, y, 1, 1).data;
        colours.add((p[0] >> 3) * 1024 + (p[1] >> 3) * 32 + (p[2] >> 3));
      }
    return colours.size;
  }, choiceShot.toString("base64"));
  check(looks > 50, `the activity choice's screenshot shows a picture (${looks} colours)`);
  const audioState = await page.evaluate(() => (window.AudioContext ? "ok" : "none"));
  check(audioState === "ok", "Web Audio is there");

  // The commands below hold the game's clock: a screen whose asset packages are still on their
  // way would wait for them in vain, so every package is in first.
  await page.evaluate(() => window.tattooStudio.assetsLoaded);

  // One design, to the saved picture.
  const played = await page.evaluate(playDesignInPage, { design: 1, parts: 7 });
  check(played.painted >= 1, `design 1 traced (${played.moves} moves) and painted (${played.painted} parts)`);
  await page.evaluate(() => window.tattooStudio.command("frames 1"));
  await page.locator("#canvas").screenshot({ path: path.join(outDir, "3-saved.png") });
  await page.evaluate(() => window.tattooStudio.stored());
  let files = await page.evaluate(() => window.tattooStudio.files());
  check(files.includes("Image_Save_1.png"), `the picture is saved (${files.join(", ")})`);

  // The Done kept a photo; out of the gallery, past the parental gate, it is a download. On the
  // way home the leave popup shows no more-apps button: a page has no ads.
  const run = async (line) => {
    const answer = await page.evaluate((l) => window.tattooStudio.command(l), line);
    if (answer.startsWith("error")) throw new Error(`${line}: ${answer}`);
    return answer;
  };
  const tapNode = async (p) => {
    const at = nodeCentre(await dump(), p);
    if (!at) throw new Error(`no node ${p} on ${(await dump()).scene}`);
    await run(`down ${at[0]} ${at[1]}`);
    await run(`up ${at[0]} ${at[1]}`);
  };
  await run("back");
  await run("wait 0.5");
  d = await dump();
  check(d.nodes.some((n) => n.path === "Exit_PopUp_Ad_View/yesButton") &&
        !d.nodes.some((n) => n.path.endsWith("moreButton")),
        "the leave popup has no more-apps button in the browser");
  await tapNode("Exit_PopUp_Ad_View/yesButton");
  await run("wait 0.5");
  await run("back");
  await run("wait 0.5");
  await tapNode("galleryButton");
  await run("wait 0.5");
  await tapNode("thumbnails[0]");
  await run("wait 0.5");
  await tapNode("exportButton");
  await run("frames 1");
  await page.locator("#canvas").screenshot({ path: path.join(outDir, "4-parental-gate.png") });
  const gate = (await dump()).state.gate;
  check(gate && gate.a >= 2 && gate.b >= 2, `the parental gate asks ${gate?.a} x ${gate?.b}`);
  await run("wait 0.5");
  const downloaded = page.waitForEvent("download", { timeout: 5000 }).catch(() => null);
  for (const digit of String(gate.a * gate.b)) await tapNode(`Parental_Gate/digits[${digit}]`);
  const download = await downloaded;
  const name = download ? download.suggestedFilename() : "";
  const bytes = download ? readFileSync(await download.path()) : Buffer.alloc(0);
  const signature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);
  const png = bytes.length >= 24 && bytes.subarray(0, 8).equals(signature) &&
              bytes.toString("latin1", 12, 16) === "IHDR";
  const [w, h] = png ? [bytes.readUInt32BE(16), bytes.readUInt32BE(20)] : [0, 0];
  if (download) await download.saveAs(path.join(outDir, "5-download.png"));
  check(name.endsWith(".png") && png && w === 1024 && h === 768,
        download ? `the photo is a download: "${name}", ${bytes.length} bytes, PNG ${w} x ${h}`
                 : "the photo is a download (none came)");
  const kept = Buffer.from(await page.evaluate(() => {
    const photo = FS.readdir("/save/gallery").find((n) => /^photo-\d+\.png$/.test(n));
    return photo ? Array.from(window.tattooStudio.readFile(`gallery/${photo}`)) : [];
  }));
  check(kept.length > 0 && kept.equals(bytes),
        "the download holds the gallery's photo, byte for byte");
  const revoked = await page.waitForFunction(() => window.tsTest.objectUrls.size === 0, null,
                                             { timeout: 5000 }).then(() => true, () => false);
  check(revoked, "the download's object URL is revoked");

  // A reload starts the game again with the writable folder read back from IndexedDB.
  await page.reload();
  await page.waitForFunction(() => window.tattooStudio && window.tattooStudio.firstFrameMs !== null,
                             null, { timeout: 60000 });
  timings.reloadFirstFrameMs = await page.evaluate(() => window.tattooStudio.firstFrameMs);
  files = await page.evaluate(() => window.tattooStudio.files());
  check(files.includes("Image_Save_1.png"), "the saved picture survives a reload");
  const picture = await page.evaluate(async () => {
    const bytes = window.tattooStudio.readFile("Image_Save_1.png");
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const c = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
    c.drawImage(bitmap, 0, 0);
    const px = c.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let opaque = 0;
    for (let i = 3; i < px.length; i += 4) opaque += px[i] > 200;
    return { width: bitmap.width, height: bitmap.height, opaque, corner: px[3] };
  });
  check(picture.width === 1024 && picture.height === 768 && picture.opaque > 1000 && picture.corner === 0,
        `the saved picture is the tattoo (${picture.width} x ${picture.height}, ${picture.opaque} opaque pixels)`);
} finally {
  await browser.close();
  await site.close();
}

check(consoleErrors.length === 0, `no console errors${consoleErrors.length ? ": " + consoleErrors.join(" | ") : ""}`);
for (const f of ["tattoo-studio.wasm", "tattoo-studio.js", "packs/title.pack"])
  timings[f] = statSync(path.join(buildDir, f)).size;
writeFileSync(path.join(outDir, "timings.json"), JSON.stringify(timings, null, 2) + "\n");
console.log(`timings: ${JSON.stringify(timings)}`);
if (failures.length) {
  console.log(`${failures.length} check(s) failed`);
  process.exit(1);
}
console.log("all checks passed");
