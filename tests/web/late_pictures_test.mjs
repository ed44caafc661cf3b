// Screens whose pictures arrive late, in headless Chromium (docs/web.md, Loading what each screen
// needs): the test server holds a screen's package back until the child's tap has made the
// screen, so that it is made afresh once its pictures land. Each tour is a child's real touches
// (CDP touch events) from the title: into the choice, the book and a play area; into the
// dress-up; into the gallery. The page keeps the driver's trace (?trace), and a tour on a slow
// network must ask the ad bridge (banners shown and hidden, interstitials) and the sound (music
// started, effects played) for exactly what the same tour asks for when every package is in:
// a screen made afresh repeats none of its set-up's calls. Then a whole visit of every screen,
// whose pictures the page drops from the asset folder and decodes again as the child goes: each
// screen has all its pictures, the folder holds much less than all of them. Last, a tattoo taken
// up from the title on a slow network comes back at its stage once its pictures land.
//
//   node late_pictures_test.mjs [--build DIR]
//
// Exits 77 (skipped) without the web build, chromium or playwright-core. Any console error or
// page error fails the run.
import path from "node:path";

import { playDesignInPage } from "./player.js";
import { browserOrSkip, launchOptions, serveBuild } from "./server.mjs";
import { checks, commandLine, openGamePage } from "./script.mjs";

const { buildDir } = commandLine(import.meta.url);

const { chromium, chromiumPath } = await browserOrSkip(buildDir, ["index.html", "tattoo-studio.wasm"]);

const { check, noConsoleErrors, finish } = checks();

const site = await serveBuild(buildDir);
const browser = await chromium.launch(launchOptions(chromiumPath));
const errors = [];

// The calls a child would notice twice: the ad bridge's that show or hide something, the music
// started, the effects played. (The banner height is a question, asked every second.)
const shows = new Set(["bannerAdTop", "bannerAdBottom", "hideBanner", "interstitialAd",
                       "showRectangleBanner", "rectangleBannerHide", "moreApps", "RewardVideoAD",
                       "ShowAlertAD", "showIconAd"]);
const noticed = (trace) => trace.flatMap((e) => {
  if (e.ev === "java" && shows.has(e.method)) return [`ad ${e.method}`];
  if (e.ev === "audio" && (e.op === "playMusic" || e.op === "playEffect")) return [`${e.op} ${e.file}`];
  if (e.ev === "scene") return [`scene ${e.name}`];
  return [];
});

const sceneNow = (page) => page.evaluate(() => window.tattooStudio.scenes.at(-1)?.scene);
const entered = (page, scene, timeout = 20000) =>
  page.waitForFunction((s) => window.tattooStudio.scenes.at(-1)?.scene === s, scene, { timeout })
    .then(() => true, () => false);

// A child's touch (CDP touch events on the canvas) on a node of the screen, or on a point of the
// design (origin bottom left).
async function touch(page, cdp, box, on) {
  let at = on;
  if (typeof at === "string") {
    const d = JSON.parse(await page.evaluate(() => window.tattooStudio.command("dump")));
    await page.evaluate(() => window.tattooStudio.release());
    const n = d.nodes.find((m) => m.path === at);
    if (!n) throw new Error(`no node ${at} on ${d.scene}`);
    at = [(n.box[0] + n.box[2]) / 2, (n.box[1] + n.box[3]) / 2];
  }
  const point = { x: box.x + (at[0] * box.width) / 1024, y: box.y + ((768 - at[1]) * box.height) / 768 };
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [point] });
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}

// The tours: each step a touch on a node of the screen (or a point of the design, origin bottom
// left), the screen it leads to, and the package held back until the touch has made it.
const tours = [
  { name: "into a play area",
    steps: [{ on: "playButton", to: "Level_Screen", late: "choice" },
            { on: "viewButtons[0]", to: "Level_screen_book", late: "book", settle: 1500 },
            { on: [700, 400], to: "Tatoo_Draw_Playarea_one", late: "play" }] },
  { name: "into the dress-up",
    steps: [{ on: "playButton", to: "Level_Screen" },
            { on: "viewButtons[1]", to: "girl_DRessup", late: "dressup" }] },
  { name: "into the gallery", steps: [{ on: "galleryButton", to: "Gallery_Screen", late: "gallery" }] },
];

// One tour on a fresh page; `slow`: each step's package held back until its touch. Returns the
// trace's noticed calls from the first touch on, and whether each step entered.
async function walk(tour, slow) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, hasTouch: true });
  const page = await context.newPage();
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
  const releases = new Map();
  if (slow) for (const s of tour.steps) if (s.late) releases.set(s.late, site.hold(`/packs/${s.late}.pack`));
  await page.goto(`${site.url}?trace`);
  await page.waitForFunction(() => window.tattooStudio && window.tattooStudio.firstFrameMs !== null,
                             null, { timeout: 60000 });
  if (!slow) await page.evaluate(() => window.tattooStudio.assetsLoaded);
  // The music's own package in: a music asked for before it lands is asked again by every
  // screen's set-up and the title's keeper until it does, rebuilt screens or not.
  await page.waitForFunction(() => window.tattooStudio.packages().find((p) => p.name === "music").state === "mounted",
                             null, { timeout: 20000 });
  await page.waitForTimeout(500);
  const cdp = await context.newCDPSession(page);
  const box = await page.locator("#canvas").boundingBox();
  const from = (await page.evaluate(() => window.tattooStudio.trace())).length;
  const went = [];
  for (const step of tour.steps) {
    await touch(page, cdp, box, step.on);
    if (slow && step.late) {
      // The screen was made in the touch, without its pictures: it waits under the loading bar.
      await page.waitForTimeout(600);
      const waiting = (await sceneNow(page)) !== step.to;
      releases.get(step.late)();
      releases.delete(step.late);
      went.push(waiting && await entered(page, step.to) ? step.to : `not ${step.to}`);
    } else {
      went.push(await entered(page, step.to) ? step.to : `not ${step.to}`);
    }
    // On the game's own clock, then back to real time: a loaded machine's page runs the game
    // slower than real time (at most four of its frames a browser frame), and the book's cover
    // must have opened before the next touch.
    await page.evaluate((s) => window.tattooStudio.command(`wait ${s}`), (step.settle ?? 500) / 1000);
    await page.evaluate(() => window.tattooStudio.release());
  }
  for (const release of releases.values()) release();
  await page.evaluate(() => window.tattooStudio.command("dump"));  // the clock held from here
  const trace = (await page.evaluate(() => window.tattooStudio.trace())).slice(from);
  await context.close();
  return { went, calls: noticed(trace) };
}

try {
  for (const tour of tours) {
    const quick = await walk(tour, false);
    const slow = await walk(tour, true);
    const want = tour.steps.map((s) => s.to).join(" > ");
    check(quick.went.join(" > ") === want && slow.went.join(" > ") === want,
          `${tour.name}: the screens enter, at once and once their pictures land (${slow.went.join(" > ")})`);
    // Sequences up to the last screen's entry and one second after it: the same calls, in order.
    const same = slow.calls.join("\n") === quick.calls.join("\n");
    check(same, `${tour.name}: on a slow network the ad bridge and the sound are asked exactly what ` +
                `they are when every package is in (${slow.calls.length} calls` +
                (same ? ")" : `; slow:\n    ${slow.calls.join("\n    ")}\n  every package in:\n    ${quick.calls.join("\n    ")}`));
  }

  // A whole visit, every package in, by a child's touches: every screen, and after the gallery
  // (whose packages hold none of the book's or the play areas' pictures) into the book and a
  // play area again. The page keeps only the pictures of the screen showing and of those one tap
  // from it in the asset folder: every screen must still enter with each of its nodes' pictures,
  // and the folder must hold less than every picture decoded, on the gallery far less.
  {
    const visit = [
      { on: "playButton", to: "Level_Screen" }, { on: "viewButtons[0]", to: "Level_screen_book", settle: 1500 },
      { on: [700, 400], to: "Tatoo_Draw_Playarea_one" }, { on: "homeButton", to: "Tatoo_Draw_Playarea_one" },
      { on: "Exit_PopUp_Ad_View/yesButton", to: "Level_Screen" }, { on: "viewButtons[1]", to: "girl_DRessup" },
      { on: "homeButton", to: "girl_DRessup" }, { on: "Exit_PopUp_Ad_View/yesButton", to: "Level_Screen" },
      { on: "homeButton", to: "Main_Screen" }, { on: "galleryButton", to: "Gallery_Screen" },
      { on: "homeButton", to: "Main_Screen" }, { on: "playButton", to: "Level_Screen" },
      { on: "viewButtons[0]", to: "Level_screen_book", settle: 1500 },
      { on: "nextButton", to: "Level_screen_book", settle: 1500 },
      { on: [700, 400], to: "Tatoo_Draw_Playarea_two" },
    ];
    // The nodes that draw no picture: the traced strokes, the leave popup's layer.
    const pictureless = new Set(["tracedSegments", "liveSegment", "Exit_PopUp_Ad_View"]);
    const folderBytes = (page) => page.evaluate(() => FS.readdir("/assets").filter((n) => n[0] !== ".")
      .reduce((sum, n) => sum + FS.stat("/assets/" + n).size, 0));
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, hasTouch: true });
    const page = await openGamePage(context, site.url, errors);
    await page.evaluate(() => window.tattooStudio.assetsLoaded);
    const cdp = await context.newCDPSession(page);
    const box = await page.locator("#canvas").boundingBox();
    const seen = [];
    for (const step of visit) {
      await touch(page, cdp, box, step.on);
      const went = await entered(page, step.to);
      await page.waitForTimeout(step.settle ?? 600);
      const d = JSON.parse(await page.evaluate(() => window.tattooStudio.command("dump")));
      await page.evaluate(() => window.tattooStudio.release());
      const bare = d.nodes.filter((n) => n.texture === null && !pictureless.has(n.path)).map((n) => n.path);
      seen.push({ scene: went ? d.scene : `not ${step.to}`, bare, bytes: await folderBytes(page) });
    }
    const drops = await page.evaluate(() => window.tattooStudio.packages().reduce((n, p) => n + p.drops, 0));
    await page.evaluate(() => window.tattooStudio.allPictures());
    const all = await folderBytes(page);
    await context.close();
    const went = seen.map((s) => s.scene).join(" > ");
    check(went === visit.map((s) => s.to).join(" > "), `a whole visit: every touch leads to its screen (${went})`);
    const bare = seen.filter((s) => s.bare.length);
    check(bare.length === 0, `a whole visit: every screen has each of its nodes' pictures` +
                             (bare.length ? ` (${bare.map((s) => `${s.scene} without: ${s.bare.join(" ")}`).join("; ")})` : ""));
    // The dress-up's 51 MB decoded, one tap from the activity choice, set the peak there.
    const mb = (b) => (b / 1e6).toFixed(1);
    const bytes = seen.map((s) => s.bytes);
    check(drops > 0 && Math.max(...bytes) < 0.8 * all && Math.min(...bytes) < 0.3 * all,
          `a whole visit: the asset folder holds ${mb(Math.max(...bytes))} MB at most (${bytes.map(mb).join(", ")}), ` +
          `every picture decoded ${mb(all)} MB; pictures dropped ${drops} times`);
  }

  // A tattoo taken up on a slow network: the snapshot kept by one visit, and the next visit
  // (no service worker, so the packages come from the network again) touches continueButton
  // before the play area's pictures are in. The play area made afresh once they land must be
  // the work taken up, not a new one.
  {
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, hasTouch: true,
                                               serviceWorkers: "block" });
    const open = () => openGamePage(context, site.url, errors);
    const run = (page, line) => page.evaluate((l) => window.tattooStudio.command(l), line);
    let page = await open();
    await page.evaluate(() => window.tattooStudio.assetsLoaded);
    const title = JSON.parse(await run(page, "dump"));
    const play = title.nodes.find((n) => n.path === "playButton").box;
    await run(page, `down ${(play[0] + play[2]) / 2} ${(play[1] + play[3]) / 2}`);
    await run(page, `up ${(play[0] + play[2]) / 2} ${(play[1] + play[3]) / 2}`);
    await run(page, "wait 0.8");
    const reached = await page.evaluate(playDesignInPage, { design: 1, parts: 7, stopAt: 13 });
    await page.evaluate(() => window.tattooStudio.stored());
    await page.close();

    const release = site.hold("/packs/design1.pack");
    page = await open();
    await page.waitForTimeout(500);
    const d = JSON.parse(await run(page, "dump"));
    await page.evaluate(() => window.tattooStudio.release());
    const button = d.nodes.find((n) => n.path === "continueButton");
    let back = null;
    if (check(reached.stage === 13 && d.resume && d.resume.stage === 13 && button,
              `a tattoo taken up: the next visit's title offers the work at stage 13 (${JSON.stringify(d.resume)})`)) {
      const cdp = await context.newCDPSession(page);
      const box = await page.locator("#canvas").boundingBox();
      const at = [(button.box[0] + button.box[2]) / 2, (button.box[1] + button.box[3]) / 2];
      const point = { x: box.x + (at[0] * box.width) / 1024, y: box.y + ((768 - at[1]) * box.height) / 768 };
      await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [point] });
      await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
      await page.waitForTimeout(600);
      const waited = (await sceneNow(page)) === "Main_Screen";
      release();
      if (await entered(page, "Tatoo_Draw_Playarea_one")) back = JSON.parse(await run(page, "dump"));
      check(waited && back && back.state.stage === 13,
            `a tattoo taken up: the play area made afresh once its pictures land is back at stage 13 (${back ? back.state.stage : "not entered"})`);
    }
    release();
    await context.close();
  }
} finally {
  await browser.close();
  await site.close();
}

noConsoleErrors(errors);
finish();
