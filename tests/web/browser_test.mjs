// The web build in a real browser: Debian's chromium, headless, driven by playwright-core. Loads
// the page from a local server, waits for the first frame, taps the play button with real pointer
// events on the canvas, checks the activity choice through the automation function and a
// screenshot, plays one design to the saved picture, takes the photo the Done kept out of the
// gallery past the parental gate as a download, reloads and finds the picture kept in IndexedDB.
// On the title and on the saved picture the canvas's WebGL context is lost and given back: the
// canvas shows the same frame again, with no WebGL warning. Any console error or page error
// fails the run.
//
//   node browser_test.mjs [--build DIR] [--out DIR]
//
// DIR defaults to build/web of the source tree; screenshots and the timings go to --out (default
// DIR/browser-test). Exits 77 (skipped) when the web build, chromium or playwright-core is missing.
import { mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";

import { playDesignInPage } from "./player.js";
import { browserOrSkip, launchOptions, serveBuild } from "./server.mjs";
import { checks, commandLine } from "./script.mjs";

const { buildDir, pathOption } = commandLine(import.meta.url);
const outDir = pathOption("--out", path.join(buildDir, "browser-test"));

const { chromium, chromiumPath } = await browserOrSkip(buildDir, ["index.html", "tattoo-studio.js", "tattoo-studio.wasm", "sw.js", "packs/title.pack"]);

// ---- A static server for the build folder ---------------------------------------------------

const site = await serveBuild(buildDir);
const address = site.url;

// ---- Checks ---------------------------------------------------------------------------------

const { check, noConsoleErrors, finish } = checks();

mkdirSync(outDir, { recursive: true });
const browser = await chromium.launch(launchOptions(chromiumPath));
const consoleErrors = [];
const consoleWarnings = [];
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
    if (m.type() === "warning") consoleWarnings.push(m.text());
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

  // Distinct colours of a screenshot, sampled every 16 pixels (5 bits a channel): a black or
  // empty canvas has one or two.
  const colours = (shot) => page.evaluate(async (b64) => {
    const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${b64}`)).blob());
    const c = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
    c.drawImage(bitmap, 0, 0);
    const seen = new Set();
    for (let y = 4; y < bitmap.height; y += 16)
      for (let x = 4; x < bitmap.width; x += 16) {
        const p = c.getImageData(x, y, 1, 1).data;
        seen.add((p[0] >> 3) * 1024 + (p[1] >> 3) * 32 + (p[2] >> 3));
      }
    return seen.size;
  }, shot.toString("base64"));

  // The canvas's WebGL context lost and given back (WEBGL_lose_context), as a browser does after
  // a GPU reset. Resolves to the answer of a command sent while it was lost, once the page has
  // drawn again. The restore waits for a task: the browser allows it only after every handler of
  // the loss has run (the page prevents its default).
  const loseContext = () => page.evaluate(async () => {
    const canvas = document.getElementById("canvas");
    const lose = canvas.getContext("webgl").getExtension("WEBGL_lose_context");
    const event = (name) => new Promise((resolve) => canvas.addEventListener(name, resolve, { once: true }));
    const lost = event("webglcontextlost");
    lose.loseContext();
    await lost;
    await new Promise((resolve) => setTimeout(resolve, 0));
    const answer = await window.tattooStudio.command("dump");
    const restored = event("webglcontextrestored");
    lose.restoreContext();
    await restored;
    for (let i = 0; i < 3; ++i) await new Promise(requestAnimationFrame);
    return answer;
  });
  // With the clock held, the frame drawn on the new context is the frame drawn before the loss:
  // the same pictures through the same renderer, pixel for pixel (PNG screenshots of identical
  // pixels are identical bytes). Warnings other than the page's own line are counted.
  const losses = [];
  const loseContextHeld = async (where, file) => {
    await page.evaluate(() => window.tattooStudio.command("frames 1"));
    const before = await page.locator("#canvas").screenshot();
    const warned = consoleWarnings.length;
    const during = await loseContext();
    const after = await page.locator("#canvas").screenshot({ path: path.join(outDir, file) });
    const warnings = consoleWarnings.slice(warned).filter((w) => !w.startsWith("Tattoo Studio: "));
    losses.push(where);
    check(during.startsWith("error: the canvas has lost its WebGL context"),
          `${where}: commands wait while the context is lost (${during.slice(0, 60)})`);
    check(before.equals(after) && (await colours(after)) > 50,
          `${where}: after a lost context the canvas shows the same frame (${file})`);
    check(warnings.length === 0,
          `${where}: no WebGL warnings around the lost context (${warnings.length}${warnings.length ? ": " + warnings.slice(0, 3).join(" | ") : ""})`);
  };

  let d = await dump();
  check(d.scene === "Main_Screen", `the first screen is Main_Screen (${d.scene})`);
  await page.screenshot({ path: path.join(outDir, "1-main-screen.png") });
  await loseContextHeld("the title", "1-main-screen-restored.png");
  const play = nodeCentre(d, "playButton");
  // The dump held the clock; real time runs the game again for the real tap. A loss in real
  // time: the game stops where it is and goes on, taps and all, once the context is back.
  await page.evaluate(() => window.tattooStudio.release());
  await loseContext();
  losses.push("the title, in real time");
  check((await colours(await page.locator("#canvas").screenshot())) > 50,
        "after a lost context in real time the title draws again");
  const [px, py] = toPage(play);
  await page.mouse.click(px, py);
  await page.waitForTimeout(800);
  d = await dump();
  check(d.scene === "Level_Screen", `the play button leads to the activity choice (${d.scene})`);
  check(d.nodes.some((n) => n.path === "viewButtons[0]") && d.nodes.some((n) => n.path === "viewButtons[3]"),
        "the activity choice shows its buttons");
  await page.evaluate(() => window.tattooStudio.command("frames 1"));
  const choiceShot = await page.locator("#canvas").screenshot({ path: path.join(outDir, "2-activity-choice.png") });
  const looks = await colours(choiceShot);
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
  // The saved picture on the screen is a texture of the file the game wrote, the painted parts
  // in it; the sparkles are particles.
  await loseContextHeld("the saved picture", "3-saved-restored.png");
  const said = await page.evaluate(() => window.tattooStudio.log.filter((l) => l.startsWith("drawing:")));
  check(said.length === losses.length, `the page's log says each loss once (${said.length} for ${losses.length})`);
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

  // A context lost while the page loads (at the first getContext, the page's own, made while
  // the program downloads): the game waits under the loading bar, with no words of a browser
  // without WebGL, and its first frame follows the restore.
  const late = await (await browser.newContext({ viewport: { width: 1024, height: 768 } })).newPage();
  late.on("console", (m) => {
    if (m.type() === "error") consoleErrors.push(`(lost while loading) ${m.text()}`);
  });
  late.on("pageerror", (e) => consoleErrors.push(`(lost while loading) page error: ${e.message}`));
  await late.addInitScript(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (...a) {
      const gl = getContext.apply(this, a);
      if (gl && a[0] === "webgl" && !window.tsTestLose) {
        window.tsTestLose = gl.getExtension("WEBGL_lose_context");
        window.tsTestLose.loseContext();
      }
      return gl;
    };
  });
  await late.goto(address);
  const waited = await late.waitForFunction(
      () => window.tattooStudio?.log.some((l) => l.startsWith("drawing:")), null,
      { timeout: 60000 }).then(() => true, () => false);
  const meanwhile = await late.evaluate(() => ({
    firstFrame: window.tattooStudio.firstFrameMs, failure: window.tattooStudio.failure,
    nogl: !document.getElementById("nogl").hidden, bar: !document.getElementById("loading").hidden,
  }));
  check(waited && meanwhile.firstFrame === null && meanwhile.failure === null && !meanwhile.nogl &&
        meanwhile.bar, `a context lost while loading: the game waits under the loading bar (${JSON.stringify(meanwhile)})`);
  await late.evaluate(() => window.tsTestLose.restoreContext());
  await late.waitForFunction(() => window.tattooStudio.firstFrameMs !== null, null, { timeout: 60000 });
  const lateScene = JSON.parse(await late.evaluate(() => window.tattooStudio.command("dump"))).scene;
  const lateShot = await late.locator("#canvas").screenshot({ path: path.join(outDir, "6-lost-while-loading.png") });
  check(lateScene === "Main_Screen" && (await colours(lateShot)) > 50,
        `... and once it is back the title draws (${lateScene})`);
} finally {
  await browser.close();
  await site.close();
}

noConsoleErrors(consoleErrors);
for (const f of ["tattoo-studio.wasm", "tattoo-studio.js", "packs/title.pack"])
  timings[f] = statSync(path.join(buildDir, f)).size;
writeFileSync(path.join(outDir, "timings.json"), JSON.stringify(timings, null, 2) + "\n");
console.log(`timings: ${JSON.stringify(timings)}`);
finish();
