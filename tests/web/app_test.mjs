// The web build as an app, in headless Chromium (docs/web.md): installable (the DevTools
// protocol finds the manifest and the service worker and reports no installability error);
// screens that wait for their asset packages (held back by the server) behind the loading bar
// and enter with every picture, grown-ups' layers that do not open before their pictures, the
// music once its package is in; a phone held upright (the turn-me pictogram) and on its side
// (the game the height of the screen); a reload with no network that plays a design to the saved
// picture and shows it in the gallery; the privacy statement served as a page of the site and
// opened in a new tab from the grown-ups' settings, touched as a finger would; and a new build (the same files stamped with another id)
// that the page runs only once its worker has taken over, from its own cache alone.
//
//   node app_test.mjs [--build DIR] [--out DIR]
//
// Screenshots go to --out (default DIR/app-test). Exits 77 (skipped) without the web build,
// chromium or playwright-core. Any console error or page error fails the run.
import { execFileSync } from "node:child_process";
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";

import { playDesignInPage } from "./player.js";
import { browserOrSkip, launchOptions, serveBuild } from "./server.mjs";
import { checks, commandLine } from "./script.mjs";

const { here, buildDir, pathOption } = commandLine(import.meta.url);
const source = path.resolve(here, "../..");
const outDir = pathOption("--out", path.join(buildDir, "app-test"));

const { chromium, chromiumPath } = await browserOrSkip(buildDir, ["index.html", "sw.js", "manifest.webmanifest", "tattoo-studio.wasm", "gen/packages.json"]);

const { check, noConsoleErrors, finish } = checks();

// The second build: the site's files as they are, stamped with another id, as a deploy of a new
// build would put them where the first was.
function secondBuild() {
  const dir = mkdtempSync(path.join(os.tmpdir(), "tattoo-studio-second-"));
  for (const f of ["tattoo-studio.js", "tattoo-studio.wasm", "packs", "gen"])
    cpSync(path.join(buildDir, f), path.join(dir, f), { recursive: true });
  execFileSync("python3", [path.join(source, "tools/web/stamp.py"), "--web", path.join(source, "web"),
                           "--build", dir, "--salt", "second build"]);
  return dir;
}

mkdirSync(outDir, { recursive: true });
const site = await serveBuild(buildDir);
const browser = await chromium.launch(launchOptions(chromiumPath));
const errors = [];
const watch = (page) => {
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
};
const firstFrame = (page) =>
  page.waitForFunction(() => window.tattooStudio && window.tattooStudio.firstFrameMs !== null,
                       null, { timeout: 60000 });
const run = async (page, line) => {
  const answer = await page.evaluate((l) => window.tattooStudio.command(l), line);
  if (answer.startsWith("error")) throw new Error(`${line}: ${answer}`);
  return answer;
};
const dump = async (page) => JSON.parse(await run(page, "dump"));
// Scripts see the page at real time again after a command held the clock.
const look = async (page) => {
  const d = await dump(page);
  await page.evaluate(() => window.tattooStudio.release());
  return d;
};
const centre = (d, p) => {
  const n = d.nodes.find((m) => m.path === p);
  if (!n) throw new Error(`no node ${p} on ${d.scene}`);
  return [(n.box[0] + n.box[2]) / 2, (n.box[1] + n.box[3]) / 2];
};
// A real tap (pointer events on the canvas) on a node of the dump.
const tapReal = async (page, d, p) => {
  const box = await page.locator("#canvas").boundingBox();
  const [x, y] = centre(d, p);
  await page.mouse.click(box.x + (x * box.width) / 1024, box.y + ((768 - y) * box.height) / 768);
};
const tapCommand = async (page, p) => {
  const [x, y] = centre(await dump(page), p);
  await run(page, `down ${x} ${y}`);
  await run(page, `up ${x} ${y}`);
};
const entered = (page, scene) =>
  page.waitForFunction((s) => window.tattooStudio.scenes.some((e) => e.scene === s), scene,
                       { timeout: 20000 }).then(() => true, () => false);
const barShown = (page) => page.evaluate(() => !document.getElementById("loading").hidden);
const withoutPicture = (d) => d.nodes.filter((n) => n.texture === null).map((n) => n.path);

try {
  // ---- Screens wait for their packages ----------------------------------------------------
  {
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
    const page = await context.newPage();
    watch(page);
    const releaseBook = site.hold("/packs/book.pack");
    const releaseGrownUps = site.hold("/packs/grownups.pack");
    const releaseMusic = site.hold("/packs/music.pack");
    await page.goto(site.url);
    await firstFrame(page);
    let d = await look(page);
    check(d.scene === "Main_Screen" && withoutPicture(d).length === 0,
          "the title's first frame, with every picture, before the other packages are in");

    // The grown-ups' corner without its pictures: the settings button does nothing yet.
    await tapReal(page, d, "settingsButton");
    await page.waitForTimeout(300);
    d = await look(page);
    check(!d.nodes.some((n) => n.path.startsWith("Parental_Gate")) && !d.paused,
          "the settings button opens nothing while the grown-ups' pictures are on their way");

    // The book asked for before its pictures: the choice stays, under the loading bar.
    await tapReal(page, d, "playButton");
    check(await entered(page, "Level_Screen"), "the play button leads to the activity choice");
    await tapReal(page, await look(page), "viewButtons[0]");
    await page.waitForTimeout(500);
    const waiting = await page.evaluate(() => window.tattooStudio.scenes.at(-1).scene);
    const bar = await barShown(page);
    await page.screenshot({ path: path.join(outDir, "1-waiting-for-the-book.png") });
    check(waiting === "Level_Screen" && bar,
          `the choice stays under the loading bar while the book's pictures are on their way (${waiting}, bar ${bar})`);
    releaseBook();
    check(await entered(page, "Level_screen_book"), "the book enters once its package is in");
    d = await look(page);
    const missing = withoutPicture(d);
    check(d.scene === "Level_screen_book" && missing.length === 0,
          `every node of the book has its picture (${d.nodes.length} nodes${missing.length ? "; without: " + missing.join(", ") : ""})`);
    check(!(await barShown(page)), "the loading bar goes with the wait");
    await page.screenshot({ path: path.join(outDir, "2-book.png") });

    // The music, asked for at launch, starts once its package is in (the title's keeper).
    releaseMusic();
    releaseGrownUps();
    await page.evaluate(() => window.tattooStudio.assetsLoaded);
    await page.waitForTimeout(1500);
    const playing = [];
    for (let i = 0; i < 4; ++i) {
      playing.push(await page.evaluate(() => Module.tsAudio.isMusicPlaying()));
      await page.waitForTimeout(250);
    }
    check(playing.every(Boolean), `the music plays once its package is in (${playing.join(" ")})`);

    // Back on the title (the book, then the choice), the settings button opens the parental
    // gate now.
    for (let i = 0; i < 2; ++i) {
      await run(page, "back");
      await run(page, "wait 0.5");
    }
    await tapCommand(page, "settingsButton");
    await run(page, "frames 1");
    d = await dump(page);
    const gate = d.nodes.filter((n) => n.path === "Parental_Gate/panel" || /^Parental_Gate\/digits\[/.test(n.path));
    check(gate.length === 11 && gate.every((n) => n.texture),
          "once its pictures are in, the settings button opens the parental gate, with its pictures");
    await context.close();
  }

  // ---- The privacy statement ---------------------------------------------------------------
  {
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, hasTouch: true });
    const page = await context.newPage();
    watch(page);
    const served = await page.request.get(site.url + "privacy.html");
    const text = await served.text();
    check(served.status() === 200 && /<meta name="viewport" content="width=device-width/.test(text) &&
          text.includes("Nothing leaves the device") && !/<script/i.test(text),
          `the site serves privacy.html, plain and sized for a phone (${served.status()}, ${text.length} bytes)`);
    const siteFiles = readFileSync(path.join(buildDir, "gen", "site-files.txt"), "utf8").split("\n");
    check(siteFiles.includes("privacy.html"), "privacy.html is one of the site's files (cached for offline)");
    const manifest = JSON.parse(readFileSync(path.join(buildDir, "manifest.webmanifest"), "utf8"));
    check((manifest.shortcuts || []).some((s) => s.url === "privacy.html"), "the manifest points to it");

    await page.goto(site.url);
    await firstFrame(page);
    await page.evaluate(() => window.tattooStudio.assetsLoaded);
    const cdp = await context.newCDPSession(page);
    const box = await page.locator("#canvas").boundingBox();
    const touch = async (p) => {
      const [x, y] = centre(await dump(page), p);
      const point = { x: box.x + (x * box.width) / 1024, y: box.y + ((768 - y) * box.height) / 768 };
      await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [point] });
      await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
      await run(page, "wait 0.6");
    };
    await run(page, "wait 0.5");
    await touch("settingsButton");
    const q = (await dump(page)).state.gate;
    for (const digit of String(q.a * q.b)) await touch(`Parental_Gate/digits[${digit}]`);
    const d = await dump(page);
    if (check(d.nodes.some((n) => n.path === "Settings_View/infoButton" && n.texture),
              "past the gate, the settings show their info pictogram")) {
      const opened = context.waitForEvent("page", { timeout: 10000 }).catch(() => null);
      await touch("Settings_View/infoButton");
      const tab = await opened;
      if (tab) await tab.waitForLoadState().catch(() => {});
      check(tab && tab.url() === site.url + "privacy.html" && (await tab.title()) === "Tattoo Studio: privacy",
            `a touch on it opens the privacy statement in a new tab (${tab ? tab.url() : "no tab"})`);
    }
    await context.close();
  }

  // ---- Phones ----------------------------------------------------------------------------
  {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true,
                                               hasTouch: true, deviceScaleFactor: 2 });
    const page = await context.newPage();
    watch(page);
    await page.goto(site.url);
    await firstFrame(page);
    const shown = () => page.evaluate(() => ({
      turn: getComputedStyle(document.getElementById("turn")).display !== "none",
      game: getComputedStyle(document.getElementById("canvas")).visibility === "visible",
      picture: getComputedStyle(document.getElementById("turn")).backgroundImage,
    }));
    let s = await shown();
    await page.screenshot({ path: path.join(outDir, "3-phone-upright.png") });
    check(s.turn && !s.game && s.picture.includes("turn-me.svg"),
          "a phone held upright shows the turn-me pictogram instead of the game");
    await page.setViewportSize({ width: 844, height: 390 });
    await page.waitForTimeout(100);
    s = await shown();
    const box = await page.locator("#canvas").boundingBox();
    await page.screenshot({ path: path.join(outDir, "4-phone-on-its-side.png") });
    check(!s.turn && s.game && Math.abs(box.height - 390) < 1 && Math.abs(box.width - 520) < 1,
          `on its side the game fills the screen's height, 4:3 (${box.width} x ${box.height})`);
    await context.close();
  }

  // ---- Installable, offline, a new build -------------------------------------------------
  // A profile of its own: Chromium installs nothing from an incognito context.
  const profile = mkdtempSync(path.join(os.tmpdir(), "tattoo-studio-profile-"));
  try {
    const context = await chromium.launchPersistentContext(profile, {
      ...launchOptions(chromiumPath), viewport: { width: 1024, height: 768 } });
    const page = context.pages()[0] ?? await context.newPage();
    watch(page);
    await page.goto(site.url);
    await firstFrame(page);
    await page.evaluate(() => window.tattooStudio.assetsLoaded);
    const first = await page.evaluate(() => window.tattooStudio.build);
    await page.evaluate(() => navigator.serviceWorker.ready);
    const cdp = await context.newCDPSession(page);
    const manifest = await cdp.send("Page.getAppManifest");
    const data = JSON.parse(manifest.data || "{}");
    check(manifest.url.endsWith("/manifest.webmanifest") && manifest.errors.length === 0 &&
          data.name === "Tattoo Studio" && data.display === "fullscreen" &&
          data.orientation === "landscape" && data.icons.length === 2,
          `the manifest is found and reads right (${manifest.url}, ${manifest.errors.length} errors)`);
    const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
    check(installabilityErrors.length === 0,
          `Chromium finds the page installable${installabilityErrors.length ? ": " + JSON.stringify(installabilityErrors) : ""}`);
    const kept = await page.evaluate(async (id) => {
      const cache = await caches.open(`tattoo-studio-${id}`);
      return { names: await caches.keys(), files: (await cache.keys()).length };
    }, first);
    const listed = (await (await fetch(`${site.url}sw.js`)).text()).match(/"sha256":/g).length;
    check(kept.names.length === 1 && kept.files === listed,
          `the worker keeps the build's ${listed} files in one cache named after it (${kept.names.join()}: ${kept.files})`);

    // No network: the page, the program and every package from the worker's cache; a design
    // played to the saved picture, and the photo the Done kept shown in the gallery.
    await context.setOffline(true);
    await page.reload();
    await firstFrame(page);
    await page.evaluate(() => window.tattooStudio.assetsLoaded);
    const offline = await page.evaluate(async () => ({
      controlled: !!navigator.serviceWorker.controller, worker: await window.tattooStudio.workerBuild(),
      failures: window.tattooStudio.packages().reduce((n, p) => n + p.failures, 0),
    }));
    check(offline.controlled && offline.worker === first && offline.failures === 0,
          `offline, the page and every package come from the worker's cache (worker ${offline.worker})`);
    await tapCommand(page, "playButton");
    await run(page, "wait 0.5");
    const played = await page.evaluate(playDesignInPage, { design: 1, parts: 7 });
    await page.evaluate(() => window.tattooStudio.stored());
    const files = await page.evaluate(() => window.tattooStudio.files());
    check(played.painted >= 1 && files.includes("Image_Save_1.png"),
          `offline, design 1 is played to the saved picture (${played.painted} parts painted; ${files.join(", ")})`);
    await run(page, "back");
    await run(page, "wait 0.5");
    await tapCommand(page, "Exit_PopUp_Ad_View/yesButton");
    await run(page, "wait 0.5");
    await run(page, "back");
    await run(page, "wait 0.5");
    await tapCommand(page, "galleryButton");
    await run(page, "wait 0.5");
    const gallery = await dump(page);
    const thumb = gallery.nodes.find((n) => n.path === "thumbnails[0]");
    await run(page, "frames 1");
    await page.screenshot({ path: path.join(outDir, "5-offline-gallery.png") });
    check(gallery.scene === "Gallery_Screen" && gallery.state.photoCount === 1 && thumb &&
          thumb.texture && thumb.texture.startsWith("/save/gallery/"),
          `offline, the gallery shows the photo the Done kept (${thumb?.texture})`);
    await context.setOffline(false);

    // A new build on the server: the open page goes on with its own build, the new worker
    // installs beside it, and the next start runs the new build only, from its own cache.
    const second = secondBuild();
    try {
      site.setRoot(second);
      await page.reload();
      await firstFrame(page);
      const before = await page.evaluate(async () => ({
        page: window.tattooStudio.build, worker: await window.tattooStudio.workerBuild() }));
      check(before.page === first && before.worker === first,
            `after the deploy the page still runs its own build from its cache (page ${before.page}, worker ${before.worker})`);
      // The game's clock held meanwhile: headless Chromium's software GL keeps the page's main
      // thread busy drawing, which holds a worker's update back for some 60 s.
      await run(page, "dump");
      const waitingId = await page.evaluate(async () => {
        for (let i = 0; i < 300; ++i) {
          const r = await navigator.serviceWorker.getRegistration();
          if (r && r.waiting) return true;
          await new Promise((resolve) => setTimeout(resolve, 100));
        }
        return false;
      });
      check(waitingId, "the new build's worker installs in the background and waits");
      await page.evaluate(() => window.tattooStudio.release());
      // The next start: the tab closed and the game opened again. (A reload keeps the old build's
      // page a client of its worker through the navigation, and headless Chromium then never
      // lets the waiting worker take over; with the tab closed it does at once.)
      await page.close();
      const next = await context.newPage();
      watch(next);
      await next.goto(site.url);
      await firstFrame(next);
      const after = await next.evaluate(async () => {
        const ts = window.tattooStudio;
        // The new worker deletes the old build's cache as it activates, which may still be under
        // way when the page it now controls draws its first frame (on a loaded machine it is).
        let kept = await caches.keys();
        for (let i = 0; i < 50 && kept.length > 1; ++i) {
          await new Promise((resolve) => setTimeout(resolve, 100));
          kept = await caches.keys();
        }
        return { page: ts.build, worker: await ts.workerBuild(), caches: kept, failure: ts.failure };
      });
      const secondId = after && after.page;
      check(after && secondId !== first && after.worker === secondId &&
            after.caches.length === 1 && after.caches[0] === `tattoo-studio-${secondId}` && !after.failure,
            `the next start runs the new build only (page ${after?.page}, worker ${after?.worker}, caches ${after?.caches?.join()})`);
      await next.evaluate(() => window.tattooStudio.assetsLoaded);
      const d = await look(next);
      check(d.scene === "Main_Screen" && withoutPicture(d).length === 0, "the new build plays");
    } finally {
      site.setRoot(buildDir);
      rmSync(second, { recursive: true, force: true });
    }
    await context.close();
  } finally {
    rmSync(profile, { recursive: true, force: true });
  }
} finally {
  await browser.close();
  await site.close();
}

noConsoleErrors(errors);
finish();
