// The web build under the faults a real browser can throw at it, one fresh page each, in
// Debian's chromium (headless, through playwright-core): a full storage quota, no IndexedDB at
// all, an AudioContext that is missing or cannot be made, no WebGL, and a reload right at the
// save. Each page must end with the game working (real taps land, a picture is saved wherever
// storage allows, said once in the page's log when it cannot be kept) or with the plain message
// that the browser cannot draw the game; and with no page error or console error.
//
//   node faults_test.mjs [--build DIR] [--only NAME] [--claims CLAIMS] [--native PROGRAM]
//
// DIR defaults to build/web of the source tree. With --claims, several of these scripts run side
// by side share the cases: each runs those it claims first in the folder CLAIMS (the longest are
// claimed first), so that together they run every case once. Exits 77 (skipped) when the web
// build, chromium or playwright-core is missing.
import { mkdirSync } from "node:fs";
import path from "node:path";

import { colourOf, encodePng, nativePixels, plantPhotos, solidPhotos } from "./photos.mjs";
import { playDesignInPage } from "./player.js";
import { browserOrSkip, launchOptions, serveBuild } from "./server.mjs";
import { checks, commandLine } from "./script.mjs";

const { buildDir, option } = commandLine(import.meta.url);
const only = option("--only", "");
const claims = option("--claims", "");
// Claimed first when the cases are shared out: the longest, about a minute each on two cores.
const longest = ["two hundred photos", "reload with a tattoo under way", "packages that do not arrive"];
// Whether this script is the one to run the case: the first to make its claim folder is.
function claimed(name) {
  if (!claims) return true;
  try {
    mkdirSync(path.join(claims, encodeURIComponent(name)));
    return true;
  } catch (e) {
    if (e.code === "EEXIST") return false;
    throw e;
  }
}
// The native program whose decode the photos' pixels are held against (default build/dev's).
const nativeProgram = option("--native", "");

const { chromium, chromiumPath } = await browserOrSkip(buildDir, ["index.html", "tattoo-studio.js", "tattoo-studio.wasm", "sw.js", "packs/title.pack"]);

// ---- A static server for the build folder ---------------------------------------------------

const site = await serveBuild(buildDir);
const address = site.url;
const origin = address.slice(0, -1);

// ---- Checks ---------------------------------------------------------------------------------

let currentCase = "";
const { check, finish } = checks(() => `${currentCase}: `);

const browser = await chromium.launch(launchOptions(chromiumPath));

// A fresh context (its own IndexedDB) with `init` run in every page before the page's scripts.
// Each case closes its contexts; one that gave up half-way has them closed after it.
const openContexts = new Set();
async function newGame(init, initArg, options = {}) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, ...options });
  openContexts.add(context);
  context.on("close", () => openContexts.delete(context));
  const page = await context.newPage();
  const errors = [];
  page.on("console", (m) => {
    if (m.type() === "error") errors.push(m.text());
  });
  page.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
  if (init) await page.addInitScript(init, initArg);
  return { context, page, errors };
}

// Whether the first frame came to the canvas; false when the game said it cannot start, or
// neither happened within 20 s (the page is stuck).
async function started(page) {
  const settled = await page
    .waitForFunction(() => window.tattooStudio &&
                             (window.tattooStudio.firstFrameMs !== null || window.tattooStudio.failure),
                     null, { timeout: 20000 })
    .then(() => true, () => false);
  return settled && page.evaluate(() => window.tattooStudio.firstFrameMs !== null);
}

const command = async (page, line) => {
  const answer = await page.evaluate((l) => window.tattooStudio.command(l), line);
  if (answer.startsWith("error")) throw new Error(`${line}: ${answer}`);
  return answer;
};
const dump = async (page) => JSON.parse(await command(page, "dump"));
// The gallery's dump once its pictures have come: read from IndexedDB and decoded by the browser,
// both in real time, so the game's clock is stepped a frame at a time meanwhile.
async function galleryArrived(page) {
  for (let i = 0; i < 100; ++i) {
    const d = await dump(page);
    if (d.state.picturesOnTheirWay === 0) return d;
    await command(page, "frames 1");
    await page.waitForTimeout(20);
  }
  return dump(page);
}
const centreOf = (d, p) => {
  const n = d.nodes.find((m) => m.path === p);
  return n ? [(n.box[0] + n.box[2]) / 2, (n.box[1] + n.box[3]) / 2] : null;
};
// A tap through the driver's language (the game's own input path, on the held clock).
async function tapNode(page, p) {
  const at = centreOf(await dump(page), p);
  if (!at) throw new Error(`no node ${p} on ${(await dump(page)).scene}`);
  await command(page, `down ${at[0]} ${at[1]}`);
  await command(page, `up ${at[0]} ${at[1]}`);
}
// A real click on a node that leads to another screen (pointer events on the canvas, on the
// real-time clock); the scene once it has changed, or after about 15 s (a slow machine may take
// that long to decode a screen's pictures).
async function clickNode(page, p) {
  const before = await dump(page);
  const at = centreOf(before, p);
  if (!at) throw new Error(`no node ${p}`);
  const box = await page.locator("#canvas").boundingBox();
  await page.evaluate(() => window.tattooStudio.release());
  await page.mouse.click(box.x + (at[0] * box.width) / 1024, box.y + ((768 - at[1]) * box.height) / 768);
  await page.waitForTimeout(800);
  // A dump holds the clock again: from here the game runs on it, as reach() does.
  for (let i = 0; i < 50 && (await dump(page)).scene === before.scene; ++i) {
    await command(page, "wait 0.2");
    await page.waitForTimeout(100);
  }
  return (await dump(page)).scene;
}
// A real finger (CDP touch events) on the canvas at (x, y) in design units, or on a node; the
// game runs `settle` seconds after.
async function touchAt(page, x, y, settle = 1.2) {
  const cdp = await page.context().newCDPSession(page);
  const box = await page.locator("#canvas").boundingBox();
  const point = { x: box.x + (x * box.width) / 1024, y: box.y + ((768 - y) * box.height) / 768 };
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [point] });
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await cdp.detach();
  await command(page, `wait ${settle}`);
}
async function touchNode(page, node, settle) {
  const at = centreOf(await dump(page), node);
  if (!at) throw new Error(`no node ${node} on ${(await dump(page)).scene}`);
  await touchAt(page, at[0], at[1], settle);
}
const loadingShown = (page) => page.evaluate(() => !document.getElementById("loading").hidden);

// Runs the game until `scene` has entered (its packages may still be on their way: real time
// passes too); whether it did within 20 s.
async function reach(page, scene) {
  for (let i = 0; i < 100; ++i) {
    await command(page, "wait 0.2");
    if ((await dump(page)).scene === scene) return true;
    await page.waitForTimeout(100);
  }
  return false;
}
// The lines the page said, starting with `topic` ("storage: ...", "sound: ...").
const said = (page, topic) =>
  page.evaluate((t) => (window.tattooStudio.log || []).filter((l) => l.startsWith(`${t}:`)), topic);
// Whether everything written so far reached IndexedDB: true, false, or "stuck" when the host's
// storage did not settle within 10 s.
const stored = (page) =>
  page.evaluate(() => Promise.race([
    Promise.resolve(window.tattooStudio.stored()).then((v) => v !== false),
    new Promise((resolve) => setTimeout(() => resolve("stuck"), 10000)),
  ]));
// The files of the writable folder the page holds, sub-folders as "gallery/name".
const savedFiles = (page) =>
  page.evaluate(() => {
    const list = (dir) => FS.readdir(dir).filter((n) => n !== "." && n !== "..").flatMap((n) => {
      const full = `${dir}/${n}`;
      return FS.isDir(FS.stat(full).mode) ? list(full) : [full.slice("/save/".length)];
    });
    return list("/save");
  });
// The page going into the background (a tab switch, the phone's home button). Headless
// Chromium's tabs never hide, so the page is told so, as the browser would tell it.
const hide = (page) =>
  page.evaluate(() => {
    Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
    Object.defineProperty(document, "hidden", { value: true, configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  });
const show = (page) =>
  page.evaluate(() => {
    delete document.visibilityState;
    delete document.hidden;
    document.dispatchEvent(new Event("visibilitychange"));
  });

function noErrors(errors) {
  check(errors.length === 0, `no page or console errors${errors.length ? ": " + errors.join(" | ") : ""}`);
}

const picture = "Image_Save_1.png";
const firstPhoto = "gallery/photo-000001.png";

// ---- The faults ------------------------------------------------------------------------------

const cases = {
  // A storage quota too small for one picture: the save fails in IndexedDB (the transaction
  // aborts with QuotaExceededError). The picture stays on the page, the failure is said once,
  // the storage never sticks, and everything is written once there is room again.
  async "full quota"() {
    const { context, page, errors } = await newGame();
    const cdp = await context.newCDPSession(page);
    await cdp.send("Storage.overrideQuotaForOrigin", { origin, quotaSize: 20000 });
    await page.goto(address);
    if (!check(await started(page), "the game starts")) return;
    check((await clickNode(page, "playButton")) === "Level_Screen", "a real tap lands");
    await page.evaluate(playDesignInPage, { design: 1, parts: 7 });
    let files = await savedFiles(page);
    check(files.includes(picture) && files.includes(firstPhoto),
          `the picture and its photo are kept on the page (${files.join(", ")})`);
    check((await stored(page)) === false, "the storage settles and reports the failed write");
    check((await said(page, "storage")).length === 1,
          `the failure is said once (${(await said(page, "storage")).join(" | ")})`);

    // A later save fails too, said no more, and the storage is still not stuck.
    await command(page, "back");
    await command(page, "wait 0.5");
    await tapNode(page, "Exit_PopUp_Ad_View/yesButton");
    await command(page, "wait 0.5");
    await tapNode(page, "viewButtons[1]");
    await command(page, "wait 1");
    await tapNode(page, "cameraButton");
    await command(page, "wait 0.5");
    files = await savedFiles(page);
    check(files.includes("gallery/photo-000002.png"), "a second photo is kept on the page");
    check((await stored(page)) === false, "the second write fails and the storage settles again");
    check((await said(page, "storage")).length === 1, "the failure is still said once");

    // Room again (the grown-up freed some): hiding the page writes everything that waited.
    await cdp.send("Storage.overrideQuotaForOrigin", { origin });
    await hide(page);
    check((await stored(page)) === true, "hidden with room again, everything is written");
    await show(page);
    noErrors(errors);
    await page.reload();
    check(await started(page), "the game starts again after a reload");
    files = await savedFiles(page);
    check([picture, firstPhoto, "gallery/photo-000002.png"].every((f) => files.includes(f)),
          `the reload finds every picture in IndexedDB (${files.join(", ")})`);
    await context.close();
  },

  // No IndexedDB at all (blocked storage, some private windows): the game starts with the
  // writable folder in memory for the visit, says so once, and saves there.
  async "no IndexedDB"() {
    const { context, page, errors } = await newGame(() => {
      delete window.indexedDB;
      delete Window.prototype.indexedDB;
    });
    await page.goto(address);
    check(await page.evaluate(() => typeof indexedDB === "undefined"), "the page has no IndexedDB");
    if (!check(await started(page), "the game starts")) return;
    if (!check((await page.evaluate(() => window.tattooStudio.failure)) === null, "with no failure")) return;
    check((await said(page, "storage")).length === 1,
          `the page says once that storage lasts for this visit (${(await said(page, "storage")).join(" | ")})`);
    check((await clickNode(page, "playButton")) === "Level_Screen", "a real tap lands");
    await page.evaluate(playDesignInPage, { design: 1, parts: 7 });
    const files = await savedFiles(page);
    check(files.includes(picture) && files.includes(firstPhoto),
          `the picture is saved for the visit (${files.join(", ")})`);
    check((await stored(page)) === false, "stored() settles, saying nothing reached IndexedDB");
    check((await said(page, "storage")).length === 1, "and nothing more is said");
    noErrors(errors);
    await context.close();
  },

  // No Web Audio (removed), or an AudioContext whose constructor throws (audio blocked by a
  // policy): the game plays silent and every tap lands.
  async "no audio"() {
    const variants = {
      removed: () => {
        delete window.AudioContext;
        delete window.webkitAudioContext;
      },
      blocked: () => {
        const refuse = function () {
          throw new DOMException("audio is blocked", "NotAllowedError");
        };
        window.AudioContext = refuse;
        window.webkitAudioContext = refuse;
      },
    };
    for (const [name, init] of Object.entries(variants)) {
      const { context, page, errors } = await newGame(init);
      await page.goto(address);
      if (!check(await started(page), `${name}: the game starts`)) continue;
      check((await clickNode(page, "playButton")) === "Level_Screen", `${name}: the first real tap lands`);
      await command(page, "wait 0.5");
      const nextScene = await clickNode(page, "viewButtons[0]");
      check(nextScene === "Level_screen_book", `${name}: the next one too (${nextScene})`);
      const lines = await said(page, "sound");
      check(lines.length === 1, `${name}: the page says once that the game plays silent (${lines.join(" | ")})`);
      noErrors(errors);
      await context.close();
    }
  },

  // No WebGL: instead of a bare red bar, a plain message for the grown-up.
  async "no WebGL"() {
    const { context, page, errors } = await newGame(() => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return /webgl/i.test(String(kind)) ? null : get.call(this, kind, ...rest);
      };
    });
    await page.goto(address);
    const failure = await page
      .waitForFunction(() => window.tattooStudio && window.tattooStudio.failure, null, { timeout: 20000 })
      .then((h) => h.jsonValue(), () => null);
    check(failure !== null, `the game says it cannot start (${failure})`);
    const message = await page.evaluate(() => {
      const el = document.getElementById("nogl");
      if (!el) return null;
      const r = el.getBoundingClientRect();
      return { text: el.innerText, shown: getComputedStyle(el).display !== "none" && r.width > 0 };
    });
    check(message && message.shown && /cannot draw/i.test(message.text),
          `a plain message shows (${message ? JSON.stringify(message.text) : "no #nogl"})`);
    noErrors(errors);
    await context.close();
  },

  // Two pages of the site at once (two tabs, the installed app beside a tab), each keeping
  // photos in the dress-up. The first round races: both pages take their photo while another
  // holder has the pages' storage lock, so both number it 1 from what they read at their start.
  // Every photo must be kept, under its own number, and both galleries must show them all.
  async "two pages"() {
    const { context, page: a, errors } = await newGame();
    const b = await context.newPage();
    b.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
    b.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
    await Promise.all([a.goto(address), b.goto(address)]);
    const pages = [a, b];
    for (const p of pages) {
      if (!check(await started(p), "both pages start")) return;
      await command(p, "wait 0.5");
      await tapNode(p, "playButton");
      await command(p, "wait 0.8");
      if (!check(await reach(p, "Level_Screen"), "both pages reach the activity choice")) return;
      await tapNode(p, "viewButtons[1]");
      if (!check(await reach(p, "girl_DRessup"), "both pages reach the dress-up")) return;
    }
    await a.evaluate(() => new Promise((held) => {
      navigator.locks.request("tattoo-studio-files", () => new Promise((release) => {
        window.releaseTurn = release;
        held();
      }));
    }));
    await Promise.all(pages.map((p) => tapNode(p, "cameraButton")));
    await Promise.all(pages.map((p) => command(p, "wait 0.3")));
    await a.evaluate(() => window.releaseTurn());
    for (let round = 0; round < 2; ++round) {
      for (const p of pages) {
        await tapNode(p, "cameraButton");
        await command(p, "wait 0.3");
      }
    }
    const photos = (files) => files.filter((f) => /^gallery\/photo-\d+\.png$/.test(f)).sort();
    const want = [1, 2, 3, 4, 5, 6].map((n) => `gallery/photo-${String(n).padStart(6, "0")}.png`);
    // Each page settles, then hears the other's last write and brings it in.
    for (let i = 0; i < 2; ++i) for (const p of pages) check((await stored(p)) === true, "each page's writes settle");
    for (const [i, p] of pages.entries()) {
      const files = await savedFiles(p);
      check(JSON.stringify(photos(files)) === JSON.stringify(want),
            `page ${i + 1} holds all six photos (${photos(files).join(", ")})`);
      check(want.every((f) => files.includes(f.replace(".png", "-thumb.png"))), `page ${i + 1} holds every thumbnail (${files.filter((f) => f.includes("thumb")).join(", ")})`);
      await command(p, "back");
      await command(p, "wait 0.5");
      await tapNode(p, "Exit_PopUp_Ad_View/yesButton");
      await command(p, "wait 0.8");
      await command(p, "back");
      await command(p, "wait 0.8");
      await tapNode(p, "galleryButton");
      await command(p, "wait 0.8");
      await reach(p, "Gallery_Screen");  // its package may still be on its way
      const gallery = await dump(p);
      check(gallery.scene === "Gallery_Screen" && gallery.state.photoCount === 6,
            `page ${i + 1}'s gallery shows six photos (${gallery.scene}: ${gallery.state.photoCount})`);
    }
    // What IndexedDB holds: a third page, opened afresh, finds them all.
    const c = await context.newPage();
    await c.goto(address);
    if (check(await started(c), "a third page starts")) {
      check(JSON.stringify(photos(await savedFiles(c))) === JSON.stringify(want), "IndexedDB holds all six photos");
    }
    noErrors(errors);
    await context.close();
  },

  // The platform's back (the browser's button, Android's gesture) in every screen, with real
  // touches on the canvas: the game's back key everywhere, the leave popup in a play area and
  // the dress-up; on the title the browser leaves the page.
  async "the platform's back"() {
    const { context, page, errors } = await newGame(null, undefined, { hasTouch: true });
    await page.goto("about:blank");
    await page.goto(address);
    if (!check(await started(page), "the game starts")) return;
    await page.evaluate(() => window.tattooStudio.assetsLoaded);
    const touch = (node) => touchNode(page, node);
    const back = async () => {
      await page.goBack({ waitUntil: "commit", timeout: 3000 }).catch(() => {});
      await command(page, "wait 0.8");
    };
    const popupShown = async () => (await dump(page)).nodes.some((n) => n.path.startsWith("Exit_PopUp_Ad_View"));
    await command(page, "wait 0.5");
    // [what to do before the back, the scene the back leaves ("same": where it was), whether the
    // leave popup asks]; a null scene: no back after it.
    const steps = [
      [() => touch("playButton"), "Main_Screen", false],
      [async () => { await touch("playButton"); await touch("viewButtons[0]"); }, "Level_Screen", false],
      [async () => { await touch("viewButtons[0]"); await touchAt(page, 700, 400); }, "same", true],
      [() => touch("Exit_PopUp_Ad_View/yesButton"), null, false],
      [() => touch("viewButtons[1]"), "same", true],
      [() => touch("Exit_PopUp_Ad_View/yesButton"), "Main_Screen", false],
      [() => touch("galleryButton"), "Main_Screen", false],
    ];
    for (const [before, after, popup] of steps) {
      await before();
      if (after === null) continue;
      const from = (await dump(page)).scene;
      await back();
      const d = await dump(page);
      check(page.url() === address && d.scene === (after === "same" ? from : after) && (await popupShown()) === popup,
            `the back on ${from}: ${d.scene}${popup ? " with the leave popup" : ""} (${page.url()})`);
    }
    check((await dump(page)).scene === "Main_Screen", "on the title");
    await page.goBack({ waitUntil: "commit", timeout: 3000 }).catch(() => {});
    await page.waitForURL("about:blank", { timeout: 3000 }).catch(() => {});
    check(page.url() === "about:blank", `the back on the title leaves the page (${page.url()})`);
    noErrors(errors);
    await context.close();
  },

  // A small child rests one finger on the tablet's edge and taps with another (two real touch
  // points): a tap that comes at once after the first finger is ignored, as ever; once the first
  // has rested half a second, the tap is the one followed and presses the play button.
  async "a resting finger"() {
    const { context, page, errors } = await newGame(null, undefined, { hasTouch: true });
    await page.goto(address);
    if (!check(await started(page), "the game starts")) return;
    await page.evaluate(() => window.tattooStudio.assetsLoaded);
    await command(page, "wait 0.5");
    const cdp = await context.newCDPSession(page);
    const box = await page.locator("#canvas").boundingBox();
    const point = (id, [x, y]) => ({ id, x: box.x + (x * box.width) / 1024, y: box.y + ((768 - y) * box.height) / 768 });
    const edge = point(1, [12, 380]);
    const play = point(2, centreOf(await dump(page), "playButton"));
    const touches = (type, points) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
    for (const [rest, scene] of [[0, "Main_Screen"], [0.7, "Level_Screen"]]) {
      await touches("touchStart", [edge]);
      if (rest > 0) await command(page, `wait ${rest}`);
      await touches("touchStart", [edge, play]);
      await touches("touchEnd", [edge]);
      await touches("touchEnd", []);
      await command(page, "wait 0.3");
      const d = await dump(page);
      check(d.scene === scene, `a tap ${rest > 0 ? `after the other finger rested ${rest} s` : "with the other finger just down"}: ${d.scene}`);
    }
    noErrors(errors);
    await context.close();
  },

  // The title's package arriving wrong, a few times over, before it arrives right: each fault
  // must end in a working game (a real tap lands), said once in the page's log. The stall
  // answers nothing at all (the watchdog's case); "offline" refuses three times, shows the
  // "no connection" pictogram, and the browser's online event asks again at once.
  async "packages that do not arrive"() {
    const { readFileSync } = await import("node:fs");
    const good = readFileSync(path.join(buildDir, "packs/title.pack"));
    const damaged = Buffer.from(good);
    damaged[damaged.length - 1000] ^= 0x55;
    const brokenIndex = Buffer.from(good);
    brokenIndex.write("}{", 9, "latin1");
    const faults = {
      "404": (route) => route.fulfill({ status: 404, body: "" }),
      "a captive portal's page": (route) =>
        route.fulfill({ status: 200, contentType: "text/html", body: "<html><body>Log in to the Wi-Fi</body></html>" }),
      "a broken index": (route) => route.fulfill({ status: 200, body: brokenIndex }),
      "cut short": (route) => route.fulfill({ status: 200, body: good.subarray(0, good.length - 5000) }),
      "a damaged file": (route) => route.fulfill({ status: 200, body: damaged }),
      "a stall": () => {},  // never answered
      offline: (route) => route.abort("internetdisconnected"),
    };
    for (const [name, fault] of Object.entries(faults)) {
      const { context, page, errors } = await newGame();
      const times = name === "a stall" ? 1 : name === "offline" ? 3 : 2;
      let served = 0;
      await page.route("**/packs/title.pack", (route) => (++served <= times ? fault(route) : route.continue()));
      await page.goto(address);
      if (name === "offline") {
        const shown = await page
          .waitForFunction(() => !document.getElementById("offline").hidden, null, { timeout: 10000 })
          .then(() => true, () => false);
        check(shown, `${name}: the loading bar shows "no connection"`);
        await page.evaluate(() => window.dispatchEvent(new Event("online")));
      }
      if (!check(await started(page), `${name}: the game starts`)) continue;
      check(await page.evaluate(() => document.getElementById("offline").hidden), `${name}: no "no connection" once in`);
      check((await clickNode(page, "playButton")) === "Level_Screen", `${name}: a real tap lands`);
      const lines = await said(page, "loading");
      check(lines.length === 1, `${name}: said once (${lines.join(" | ")})`);
      // The browser's own line for a failed request is the network's, not the page's.
      noErrors(errors.filter((e) => !e.startsWith("Failed to load resource")));
      await context.close();
    }
  },

  // Two hundred photos kept by an earlier visit, each of its own colour: the start lists them
  // and holds none of their bytes; with real touches, every page of the gallery shows its own
  // six thumbnails (by name and by colour on the canvas) once IndexedDB has answered, and lets go
  // of them again; a photo opens large, leaves as a download byte for byte, goes into the bin
  // behind the gate with its bytes (a stub's record moved in storage) and, after a reload,
  // comes back from there with a thumbnail made again.
  async "two hundred photos"() {
    const { context, page, errors } = await newGame(null, null, { hasTouch: true });
    await page.goto(address);
    if (!check(await started(page), "the game starts")) return;
    const planted = new Map(solidPhotos(200));
    await plantPhotos(page, [...planted]);
    await page.reload();
    if (!check(await started(page), "the game starts with 200 photos kept")) return;
    const heldBytes = () => page.evaluate(() => window.tattooStudio.heldBytes());
    let held = await heldBytes();
    check(held.files >= 400 && held.bytes < 4096,
          `the start lists the photos and holds none of their bytes (${held.files} files, ${held.bytes} bytes)`);
    await page.evaluate(() => window.tattooStudio.assetsLoaded);
    await command(page, "wait 0.5");
    const name = (n, thumb) => `photo-${String(n).padStart(6, "0")}${thumb ? "-thumb" : ""}.png`;
    const texture = (d, node) => ((d.nodes.find((n) => n.path === node) || {}).texture || "").split("/").pop();
    const arrived = () => galleryArrived(page);
    // The canvas's colours at points in design units.
    const coloursAt = async (points) => {
      await command(page, "frames 1");
      const shot = (await page.locator("#canvas").screenshot()).toString("base64");
      return page.evaluate(async ({ shot, points }) => {
        const blob = new Blob([Uint8Array.from(atob(shot), (c) => c.charCodeAt(0))], { type: "image/png" });
        const bitmap = await createImageBitmap(blob);
        const g = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
        g.drawImage(bitmap, 0, 0);
        return points.map(([x, y]) => Array.from(g.getImageData(Math.round((x * bitmap.width) / 1024),
                                                                Math.round(((768 - y) * bitmap.height) / 768), 1, 1).data.slice(0, 3)));
      }, { shot, points });
    };
    const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 12);
    const slots = [[227, 505], [512, 505], [797, 505], [227, 265], [512, 265], [797, 265]];
    const passGate = async () => {
      const q = (await dump(page)).state.gate;
      await command(page, "wait 0.5");
      for (const digit of String(q.a * q.b)) await touchNode(page, `Parental_Gate/digits[${digit}]`, 0.1);
    };

    await touchNode(page, "galleryButton", 0.6);
    let d = await arrived();
    check(d.scene === "Gallery_Screen" && d.state.photoCount === 200 && d.state.pageCount === 34,
          `the gallery lists 200 photos on 34 pages (${d.state.photoCount}, ${d.state.pageCount})`);
    const wrong = [];
    for (let p = 0; p < 34; ++p) {
      if (p > 0) {
        await touchNode(page, "nextButton", 0.1);
        d = await arrived();
      }
      const numbers = slots.map((_, i) => 200 - 6 * p - i).filter((n) => n >= 1);
      const colours = await coloursAt(slots.slice(0, numbers.length));
      numbers.forEach((n, i) => {
        const t = texture(d, `thumbnails[${i}]`);
        if (d.state.page !== p || t !== name(n, true) || !near(colours[i], colourOf(n)))
          wrong.push(`page ${p} slot ${i}: ${t} ${colours[i]}`);
      });
      if (p === 0) await page.locator("#canvas").screenshot({ path: `${buildDir}/gallery-200-first-page.png` });
    }
    check(wrong.length === 0, `every page shows its own thumbnails, by name and colour (${wrong.slice(0, 4).join("; ") || "all 200"})`);
    held = await heldBytes();
    check(held.bytes < 4096, `paged through, the page holds none of their bytes (${held.bytes})`);

    for (let p = 33; p > 1; --p) await touchNode(page, "previousButton", 0.05);
    d = await arrived();
    await touchNode(page, "thumbnails[2]", 0.4);  // page 2: photo 200 - 6 - 2
    d = await arrived();
    const [large] = await coloursAt([[512, 400]]);
    check(d.state.shownPhoto === 8 && texture(d, "fullView") === name(192) && near(large, colourOf(192)),
          `photo 192 opens large (${texture(d, "fullView")}, ${large})`);
    await page.locator("#canvas").screenshot({ path: `${buildDir}/gallery-200-photo.png` });
    const downloaded = page.waitForEvent("download", { timeout: 10000 }).catch(() => null);
    await touchNode(page, "exportButton", 0.1);
    await passGate();
    const download = await downloaded;
    const { readFileSync } = await import("node:fs");
    const bytes = download ? readFileSync(await download.path()) : Buffer.alloc(0);
    check(bytes.equals(planted.get(name(192))), `its download holds the photo, byte for byte (${bytes.length} bytes)`);

    await touchNode(page, "removeButton", 0.1);
    await passGate();
    await touchNode(page, "removeButton", 0.3);
    check((await stored(page)) === true, "the removal is stored");
    const record = (key) => page.evaluate((k) => new Promise((resolve) => {
      const r = indexedDB.open("/save");
      r.onsuccess = () => {
        const get = r.result.transaction(["FILE_DATA"]).objectStore("FILE_DATA").get(k);
        get.onsuccess = () => { resolve(get.result && get.result.contents ? Array.from(get.result.contents) : null); r.result.close(); };
      };
    }), key);
    const same = (a, b) => !!a && Buffer.from(a).equals(b);
    check(same(await record(`/save/bin/files/${name(192)}`), planted.get(name(192))) &&
          (await record(`/save/gallery/${name(192)}`)) === null && (await record(`/save/gallery/${name(192, true)}`)) === null,
          "in storage the photo went into the bin with its bytes, and its thumbnail went");

    await page.reload();
    if (!check(await started(page), "the game starts again")) return;
    await page.evaluate(() => window.tattooStudio.assetsLoaded);
    await command(page, "wait 0.5");
    await touchNode(page, "galleryButton", 0.6);
    d = await arrived();
    check(d.state.photoCount === 199 && d.state.canBringBack === 1, `199 photos, one to bring back (${d.state.photoCount})`);
    await touchNode(page, "restoreButton", 0.1);
    await passGate();
    await command(page, "wait 0.3");
    d = await arrived();
    const [back] = await coloursAt([[512, 400]]);
    check(d.state.photoCount === 200 && texture(d, "fullView") === name(192) && near(back, colourOf(192)),
          `photo 192 is back, shown large (${texture(d, "fullView")}, ${back})`);
    for (let i = 0; i < 50 && (await record(`/save/gallery/${name(192, true)}`)) === null; ++i) {
      await command(page, "frames 1");
      await page.waitForTimeout(50);
    }
    check((await stored(page)) === true && same(await record(`/save/gallery/${name(192)}`), planted.get(name(192))) &&
          (await record(`/save/gallery/${name(192, true)}`)) !== null,
          "in storage it is back in the gallery with its bytes, and a thumbnail made again");
    noErrors(errors);
    await context.close();
  },

  // Names the game did not write and a photo that cannot be read (nor its thumbnail, a PNG cut
  // short, which the browser would draw half of), put in the gallery's folder by hand: the odd
  // names are neither shown nor numbered, the damaged photo shows as the broken picture and is
  // opened and removed (into the game's bin) behind the gate with real touches, and the next
  // photo takes a number of its own (not the removed one's, not one past a made-up name). That
  // photo, taken in the game, shows in the gallery, small and large, with the pixels the native
  // build decodes from its files (the browser decodes them here), every channel.
  async "odd names in the gallery"() {
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, hasTouch: true });
    openContexts.add(context);
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
    await page.goto(address);
    if (!check(await started(page), "the game starts")) return;
    await page.evaluate(() => window.tattooStudio.assetsLoaded);
    const odd = ["photo-2147483647.png", "photo-0000001.png", "photo-99999999999.png", "photo-00003.png"];
    const cut = encodePng(16, 12, (x, y) => [x * 16, y * 20, 128]);
    await page.evaluate(({ names, cut }) => {
      const png = Uint8Array.from(atob("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="), (c) => c.charCodeAt(0));
      try { FS.mkdir("/save/gallery"); } catch (e) { /* there already */ }
      for (const n of ["photo-000001.png", "photo-000001-thumb.png", ...names]) FS.writeFile(`/save/gallery/${n}`, png);
      FS.writeFile("/save/gallery/photo-000002.png", "not a picture");
      FS.writeFile("/save/gallery/photo-000002-thumb.png", Uint8Array.from(atob(cut), (c) => c.charCodeAt(0)));
    }, { names: odd, cut: cut.subarray(0, cut.length - 30).toString("base64") });
    const cdp = await context.newCDPSession(page);
    const box = await page.locator("#canvas").boundingBox();
    const touch = async (node) => {
      const at = centreOf(await dump(page), node);
      if (!at) throw new Error(`no node ${node} on ${(await dump(page)).scene}`);
      const point = { x: box.x + (at[0] * box.width) / 1024, y: box.y + ((768 - at[1]) * box.height) / 768 };
      await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [point] });
      await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
      await command(page, "wait 0.6");
    };
    const texture = (d, node) => ((d.nodes.find((n) => n.path === node) || {}).texture || "").split("/").pop();
    const arrived = () => galleryArrived(page);
    await command(page, "wait 0.5");
    await touch("galleryButton");
    let d = await arrived();
    check(d.scene === "Gallery_Screen" && d.state.photoCount === 2, `the gallery shows the two photos the game named (${d.state.photoCount})`);
    check(texture(d, "thumbnails[0]") === "Photo_Broken.png" && texture(d, "thumbnails[1]") === "photo-000001-thumb.png",
          `the damaged photo is the broken picture (${texture(d, "thumbnails[0]")}, ${texture(d, "thumbnails[1]")})`);
    await touch("thumbnails[0]");
    check(texture(await dump(page), "fullView") === "Photo_Broken.png", "it opens large as the broken picture");
    await touch("removeButton");
    const q = (await dump(page)).state.gate;
    for (const digit of String(q.a * q.b)) await touch(`Parental_Gate/digits[${digit}]`);
    await touch("removeButton");  // past the gate, the bin with a tick asks again
    d = await dump(page);
    let files = await savedFiles(page);
    check(d.state.photoCount === 1 && !files.includes("gallery/photo-000002.png") &&
          files.includes("bin/files/photo-000002.png") && files.includes("bin/info/photo-000002.png.trashinfo"),
          `removed behind the gate, into the page's bin (${d.state.photoCount})`);
    await command(page, "back");
    await touch("homeButton");
    await touch("playButton");
    await touch("viewButtons[1]");
    if (!check(await reach(page, "girl_DRessup"), "the dress-up")) return;
    await touch("cameraButton");
    check((await stored(page)) === true, "the writes settle");
    files = await savedFiles(page);
    const photos = files.filter((f) => f.startsWith("gallery/")).sort();
    const want = ["photo-000001-thumb.png", "photo-000001.png", "photo-000003-thumb.png", "photo-000003.png", ...odd]
      .map((n) => `gallery/${n}`).sort();
    check(JSON.stringify(photos) === JSON.stringify(want), `the new photo has a number of its own (${photos.join(", ")})`);

    // The pixels a file's texture holds, as uploaded, and the native build's decode of the same
    // file's bytes.
    const samePixels = async (file) => {
      const shown = await page.evaluate(async (file) => {
        const at = Module.ccall("ts_web_uploaded_picture", "number", ["string"], [file]);
        if (!at) return null;
        const [width, height] = new Uint32Array(HEAPU8.buffer, at, 2);
        const uploaded = HEAPU8.slice(at, at + 8 + width * height * 4);
        Module._free(at);
        const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", uploaded));
        return { width, height, digest: Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("") };
      }, `/save/${file}`);
      // Its bytes may be back in IndexedDB alone, now that the texture holds its pixels.
      const bytes = Buffer.from(await page.evaluate(async (f) => {
        await window.tattooStudio.fetchFile(f);
        return Array.from(window.tattooStudio.readFile(f));
      }, file));
      const native = nativePixels(bytes, nativeProgram);
      if (!native) return check(true, `SKIPPED ${file}: no native build to hold its pixels against`);
      return check(shown && !native.error && shown.digest === native.digest && shown.width === native.width,
                   `${file} shows the native build's pixels (${shown ? `${shown.width} x ${shown.height}` : "not shown"}; ` +
                   `native ${native.error || `${native.width} x ${native.height}`}${shown && shown.digest !== native.digest ? ", they differ" : ""})`);
    };
    await command(page, "back");
    await command(page, "wait 0.6");
    await touch("Exit_PopUp_Ad_View/yesButton");
    await command(page, "back");
    await command(page, "wait 0.6");
    await touch("galleryButton");
    d = await arrived();
    check(texture(d, "thumbnails[0]") === "photo-000003-thumb.png", `the photo taken is the first thumbnail (${texture(d, "thumbnails[0]")})`);
    await samePixels("gallery/photo-000003-thumb.png");
    await samePixels("gallery/photo-000001-thumb.png");
    await page.locator("#canvas").screenshot({ path: `${buildDir}/gallery-odd-names.png` });
    await touch("thumbnails[0]");
    d = await arrived();
    check(texture(d, "fullView") === "photo-000003.png", `it opens large (${texture(d, "fullView")})`);
    await samePixels("gallery/photo-000003.png");
    await page.locator("#canvas").screenshot({ path: `${buildDir}/gallery-odd-names-photo.png` });
    noErrors(errors);
    await context.close();
  },

  // A screen that waits for a package that does not come (the book's): the back key gives up
  // the wait (one step back, to the screen under the loading bar), and so does a finger, which
  // the screen then answers. Once the package comes, the book opens.
  async "a screen that waits"() {
    const { context, page, errors } = await newGame(null, null, { hasTouch: true });
    let holding = true;
    await page.route("**/packs/book.pack", (route) => { if (!holding) route.continue(); });
    await page.goto(address);
    if (!check(await started(page), "the game starts")) return;
    await page.waitForFunction(() => window.tattooStudio.packages().every((p) => p.name === "book" || p.landedMs !== null),
                               null, { timeout: 20000 });
    await tapNode(page, "playButton");
    if (!check(await reach(page, "Level_Screen"), "the activity choice")) return;
    await touchNode(page, "viewButtons[0]");
    check((await dump(page)).scene === "Level_Screen" && (await loadingShown(page)), "the book waits under the loading bar");
    await page.keyboard.press("Escape");
    await command(page, "wait 0.5");
    check((await dump(page)).scene === "Level_Screen" && !(await loadingShown(page)),
          "the back key gives up the wait, and stays on the activity choice");
    await touchNode(page, "viewButtons[0]");
    check(await loadingShown(page), "the book waits again");
    await touchNode(page, "viewButtons[1]");
    check(await reach(page, "girl_DRessup"), "a finger gives up the wait and the dress-up's door opens");
    holding = false;
    await command(page, "back");
    await command(page, "wait 0.5");
    await tapNode(page, "Exit_PopUp_Ad_View/yesButton");
    if (!check(await reach(page, "Level_Screen"), "back at the activity choice")) return;
    await tapNode(page, "viewButtons[0]");
    check(await reach(page, "Level_screen_book"), "once its package comes, the book opens");
    noErrors(errors.filter((e) => !e.startsWith("Failed to load resource")));
    await context.close();
  },

  // Keepsakes the browser may clear: the page asks for persistence at the first photo and says
  // the answer once; the grown-ups' settings show whether the keepsakes are safe (persistence
  // granted) or best taken out (refused). IndexedDB cleared between visits (what a browser
  // short of disk does): the next start says the photos are gone.
  async "keepsakes the browser may clear"() {
    for (const grant of [false, true]) {
      const { context, page, errors } = await newGame();
      if (grant) {
        const cdp = await context.newCDPSession(page);
        const { targetInfo } = await cdp.send("Target.getTargetInfo");
        await cdp.send("Browser.grantPermissions",
                       { origin, permissions: ["durableStorage"], browserContextId: targetInfo.browserContextId });
      }
      const how = grant ? "granted" : "refused";
      await page.goto(address);
      if (!check(await started(page), `${how}: the game starts`)) continue;
      await command(page, "wait 0.5");
      await tapNode(page, "playButton");
      await command(page, "wait 0.8");
      if (!check(await reach(page, "Level_Screen"), `${how}: the activity choice`)) continue;
      await tapNode(page, "viewButtons[1]");
      if (!check(await reach(page, "girl_DRessup"), `${how}: the dress-up`)) continue;
      check((await said(page, "keepsakes")).length === 0, `${how}: nothing asked before the first keepsake`);
      await tapNode(page, "cameraButton");
      await command(page, "wait 0.3");
      check((await stored(page)) === true, `${how}: the photo is stored`);
      await page.waitForFunction(() => window.tattooStudio.persistence, null, { timeout: 5000 }).catch(() => {});
      const lines = await said(page, "keepsakes");
      // A browser that grants persistence by itself (the permission given) has nothing to ask.
      check((await page.evaluate(() => window.tattooStudio.persistence)) === how && lines.length === (grant ? 0 : 1),
            `${how}: persistence known at the first photo, asked and said once where needed (${lines.join(" | ")})`);
      await tapNode(page, "cameraButton");
      await command(page, "wait 0.3");
      await stored(page);
      check((await said(page, "keepsakes")).length === lines.length, `${how}: not asked again`);
      // The grown-ups' settings, past the gate.
      await command(page, "back");
      await command(page, "wait 0.5");
      await tapNode(page, "Exit_PopUp_Ad_View/yesButton");
      await command(page, "wait 0.8");
      await command(page, "back");
      await command(page, "wait 0.8");
      await tapNode(page, "settingsButton");
      await command(page, "wait 0.6");
      const q = (await dump(page)).state.gate;
      for (const digit of String(q.a * q.b)) await tapNode(page, `Parental_Gate/digits[${digit}]`);
      await command(page, "wait 1");
      const safety = (await dump(page)).nodes.find((n) => n.path === "Settings_View/storageSafety");
      const want = grant ? "Keepsakes_Safe.png" : "Keepsakes_At_Risk.png";
      check(safety && safety.texture && safety.texture.endsWith(want),
            `${how}: the settings show ${want} (${safety ? safety.texture : "no storageSafety"})`);
      if (!grant) {
        await page.screenshot({ path: "/tmp/i27web-settings.png" });
        const cdp = await context.newCDPSession(page);
        await cdp.send("Storage.clearDataForOrigin", { origin, storageTypes: "indexeddb" });
        await page.reload();
        if (check(await started(page), "cleared: the game starts again")) {
          const gone = await said(page, "keepsakes");
          check((await page.evaluate(() => window.tattooStudio.keepsakesCleared)) === true &&
                gone.some((l) => /gone/.test(l)), `cleared: the start says the photos are gone (${gone.join(" | ")})`);
        }
      }
      noErrors(errors);
      await context.close();
    }
  },

  // Held upright: a phone shows the turn-me picture and the game stands still (frames and music
  // paused, as in the background) until it is turned; an upright tablet, wide enough for the
  // game at 4:3, plays upright.
  async "held upright"() {
    // The game's frames in 0.6 s of real time (a dump holds the clock; release gives it back).
    const frames = async (page) => {
      const before = (await dump(page)).frame;
      await page.evaluate(() => window.tattooStudio.release());
      await page.waitForTimeout(600);
      return (await dump(page)).frame - before;
    };
    const turnShown = (page) => page.evaluate(() => getComputedStyle(document.getElementById("turn")).display !== "none");
    const phone = await newGame(null, null, { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
    await phone.page.goto(address);
    if (check(await started(phone.page), "phone: the game starts")) {
      check((await turnShown(phone.page)) && (await frames(phone.page)) === 0, "phone upright: the turn-me picture, the game stands still");
      await phone.page.setViewportSize({ width: 844, height: 390 });
      await phone.page.waitForTimeout(200);
      check(!(await turnShown(phone.page)) && (await frames(phone.page)) > 0, "phone on its side: the game runs");
    }
    noErrors(phone.errors);
    await phone.context.close();
    const tablet = await newGame(null, null, { viewport: { width: 820, height: 1180 }, isMobile: true, hasTouch: true });
    await tablet.page.goto(address);
    if (check(await started(tablet.page), "tablet: the game starts")) {
      const box = await tablet.page.locator("#canvas").boundingBox();
      check(!(await turnShown(tablet.page)) && (await frames(tablet.page)) > 0 && Math.round(box.width) === 820,
            `tablet upright: the game plays across the width (${box && Math.round(box.width)} px)`);
    }
    noErrors(tablet.errors);
    await tablet.context.close();
  },

  // A download put off half-way (a waiting screen's packages go first) asks later for the rest
  // only (a range request), not for the whole package again; a screen whose packages have all
  // landed (the activity choice's) puts nothing off.
  async "a put-off download resumes"() {
    const { context, page, errors } = await newGame();
    const cdp = await context.newCDPSession(page);
    await cdp.send("Network.enable");
    // Slow enough that the music is still on its way at the dress-up's door however long a loaded
    // machine takes to get there. A request keeps the network's speed of its start: the downloads
    // begun after the door are fast again.
    const throughput = (bytesPerSecond) => cdp.send("Network.emulateNetworkConditions",
      { offline: false, latency: 20, downloadThroughput: bytesPerSecond, uploadThroughput: -1 });
    await throughput(200 * 1024);
    // The page's own requests for the music, as it made them: the browser's cache may turn one
    // into two at the server (a revalidation of the part it kept, 304, then the rest).
    const asked = [];
    page.on("request", (r) => { if (r.url().endsWith("/packs/music.pack")) asked.push(r.headers().range ?? ""); });
    const first = site.requests.length;
    await page.goto(address);
    if (!check(await started(page), "the game starts on a slow network")) return;
    // The music's package on its way (the activity choice's is in): the dress-up's door then puts
    // it off for the dress-up's packages.
    const midway = await page
      .waitForFunction(() => window.tattooStudio.packages().some((p) => p.name === "music" && p.state === "fetching" && p.received > 20000),
                       null, { timeout: 20000, polling: 20 })
      .then(() => true, () => false);
    if (!check(midway, "the music's package is half-way")) return;
    await tapNode(page, "playButton");
    await command(page, "wait 0.1");
    if (!check(await reach(page, "Level_Screen"), "the activity choice")) return;
    await tapNode(page, "viewButtons[1]");
    await command(page, "wait 0.1");
    check(await reach(page, "girl_DRessup"), "the dress-up opens");
    await throughput(-1);
    await page.evaluate(() => window.tattooStudio.assetsLoaded);
    const music = site.requests.slice(first).filter((r) => r.path === "/packs/music.pack");
    const size = (await page.evaluate(() => window.tattooStudio.packages().find((p) => p.name === "music").bytes));
    const from = Number(/^bytes=(\d+)-$/.exec(asked[1] ?? "")?.[1] ?? 0);
    const served = `${music.map((r) => `${r.status}${r.from ? " from " + r.from : ""}`).join(", ")}`;
    check(asked.length === 2 && asked[0] === "" && from > 0,
          `the page asks once for the whole package, then for the rest from where it stopped (${asked.map((r) => r || "whole").join(", ")})`);
    // Whatever the cache asked for, no byte of the music came twice: one whole answer, and the
    // ranges after it within the rest.
    const rest = music.filter((r) => r.status === 206);
    check(music.filter((r) => r.status === 200).length === 1 && rest.length > 0 &&
          rest.every((r) => r.from >= from) && rest.reduce((n, r) => n + r.bytes, 0) <= size - from,
          `the server sends the rest only (${served})`);
    noErrors(errors);
    await context.close();
  },

  // A reload right at the save: in the Done's own frame (the picture written, the gallery's
  // photo still to be taken in the save's completion), a few frames on (both written, on their
  // way to IndexedDB) and a second on. After the reload both are there, every time.
  // Work in progress through a reload: the page reloaded mid-tattoo comes back to the title with
  // continueButton, and a real touch on it brings the play area back to the stage it was at.
  async "reload with a tattoo under way"() {
    for (const stopAt of [2, 13, 17]) {
      const { context, page, errors } = await newGame(null, undefined, { hasTouch: true });
      await page.goto(address);
      if (!check(await started(page), `stage ${stopAt}: the game starts`)) continue;
      await command(page, "wait 0.5");
      await tapNode(page, "playButton");
      await command(page, "wait 0.8");
      const reached = await page.evaluate(playDesignInPage, { design: 1, parts: 7, stopAt });
      check(reached.stage === stopAt, `stage ${stopAt}: played to it (${reached.stage})`);
      await page.reload();
      if (!check(await started(page), `stage ${stopAt}: the game starts again`)) continue;
      await page.evaluate(() => window.tattooStudio.assetsLoaded);
      await command(page, "wait 0.5");
      const title = await dump(page);
      check(title.resume && title.resume.stage === stopAt && title.resume.design === 1,
            `stage ${stopAt}: the title knows the work (${JSON.stringify(title.resume)})`);
      const at = centreOf(title, "continueButton");
      if (!check(at !== null, `stage ${stopAt}: the title shows continueButton`)) continue;
      const cdp = await context.newCDPSession(page);
      const box = await page.locator("#canvas").boundingBox();
      const point = { x: box.x + (at[0] * box.width) / 1024, y: box.y + ((768 - at[1]) * box.height) / 768 };
      await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [point] });
      await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
      await command(page, "wait 1.5");
      const back = await dump(page);
      check(back.scene === "Tatoo_Draw_Playarea_one" && back.state.stage === stopAt,
            `stage ${stopAt}: a touch on it brings the play area back there (${back.scene}, stage ${back.state.stage})`);
      noErrors(errors);
      await context.close();
    }
  },

  async "reload at the save"() {
    const moments = [0, 0.05, 1.0];  // seconds the game runs between the Done tap and the reload
    for (const settle of moments) {
      const { context, page, errors } = await newGame();
      await page.goto(address);
      if (!check(await started(page), `${settle} s: the game starts`)) continue;
      await command(page, "wait 0.5");
      await tapNode(page, "playButton");
      await command(page, "wait 0.8");
      await page.evaluate(playDesignInPage, { design: 1, parts: 7, settle });
      await page.reload();
      await started(page);
      const files = await savedFiles(page);
      check(files.includes(picture) && files.includes(firstPhoto),
            `${settle} s after the Done, the picture and its photo survive a reload (${files.join(", ") || "nothing"})`);
      noErrors(errors);
      await context.close();
    }
  },
};

try {
  const order = Object.entries(cases);
  if (claims) order.sort(([a], [b]) => (longest.includes(a) ? 0 : 1) - (longest.includes(b) ? 0 : 1));
  for (const [name, run] of order) {
    if (only && name !== only) continue;
    if (!claimed(name)) continue;
    currentCase = name;
    const started = Date.now();
    // A page stuck in a fault would hold its command promises for ever.
    let timer;
    const timeout = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error("did not finish in 90 s")), 90000);
    });
    try {
      await Promise.race([run(), timeout]);
    } catch (e) {
      check(false, `threw ${e.message.split("\n")[0]}`);
    }
    clearTimeout(timer);
    for (const c of [...openContexts]) await c.close().catch(() => {});
    console.log(`     ${name}: ${((Date.now() - started) / 1000).toFixed(1)} s`);
  }
} finally {
  await browser.close();
  await site.close();
}

finish();
