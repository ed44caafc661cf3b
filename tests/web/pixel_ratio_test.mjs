// The canvas at the screen's own pixels, in headless Chromium with device emulation (docs/web.md,
// The canvas's backing store): for each screen of the table the backing store and the WebGL
// drawing buffer have the expected size, and a child's real touches (CDP touch events, CSS
// pixels) land where the finger is: the play button, the choice's home button, a page of the
// book. At 2x the picture is sharper than the 1x one scaled up, and it shows the same screen; the
// saved picture and the gallery's photo are the very files a 1x screen writes.
//
//   node pixel_ratio_test.mjs [--build DIR] [--out DIR]
//
// Screenshots go to --out (default DIR/pixel-ratio-test). Exits 77 (skipped) without the web
// build, chromium or playwright-core. Any console error or page error fails the run.
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";

import { playDesignInPage } from "./player.js";
import { browserOrSkip, launchOptions, serveBuild } from "./server.mjs";
import { checks, commandLine, openGamePage } from "./script.mjs";

const { buildDir, pathOption } = commandLine(import.meta.url);
const outDir = pathOption("--out", path.join(buildDir, "pixel-ratio-test"));

const { chromium, chromiumPath } = await browserOrSkip(buildDir, ["index.html", "tattoo-studio.wasm"]);

const { check, noConsoleErrors, finish } = checks();

// The screens: a computer at 1x, 2x and 3x (the backing store capped at twice the design frame),
// a phone on its side and a tablet on its side. `play`: a design is played to its saved picture
// there too.
const screens = [
  { name: "a computer at 1x", viewport: [1024, 768], ratio: 1, backing: [1024, 768], play: true },
  { name: "a computer at 2x", viewport: [1024, 768], ratio: 2, backing: [2048, 1536], play: true },
  { name: "a screen at 3x", viewport: [1024, 768], ratio: 3, backing: [2048, 1536] },
  { name: "a phone on its side at 3x", viewport: [844, 390], ratio: 3, backing: [1560, 1170], mobile: true },
  { name: "a tablet on its side at 2x", viewport: [1180, 820], ratio: 2, backing: [2048, 1536], mobile: true },
];

mkdirSync(outDir, { recursive: true });
const site = await serveBuild(buildDir);
const browser = await chromium.launch(launchOptions(chromiumPath));
const errors = [];

const run = async (page, line) => {
  const answer = await page.evaluate((l) => window.tattooStudio.command(l), line);
  if (answer.startsWith("error")) throw new Error(`${line}: ${answer}`);
  return answer;
};
const dump = async (page) => JSON.parse(await run(page, "dump"));
const centre = (d, p) => {
  const n = d.nodes.find((m) => m.path === p);
  if (!n) throw new Error(`no node ${p} on ${d.scene}`);
  return [(n.box[0] + n.box[2]) / 2, (n.box[1] + n.box[3]) / 2];
};
// A finger (CDP touch events, in CSS pixels) on a point of the design (origin bottom left), the
// game run `settle` seconds after; the screen then running.
async function touch(page, cdp, [x, y], settle) {
  const box = await page.locator("#canvas").boundingBox();
  const point = { x: box.x + (x * box.width) / 1024, y: box.y + ((768 - y) * box.height) / 768 };
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [point] });
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await run(page, `wait ${settle}`);
  return (await dump(page)).scene;
}
async function openGame(context) {
  const page = await openGamePage(context, site.url, errors);
  await page.evaluate(() => window.tattooStudio.assetsLoaded);
  return page;
}
// A file of the writable folder, as bytes.
const fileOf = async (page, name) => Buffer.from(await page.evaluate((n) => Array.from(window.tattooStudio.readFile(n)), name));
const pngSize = (bytes) => bytes.length >= 24 ? [bytes.readUInt32BE(16), bytes.readUInt32BE(20)] : [0, 0];

const shots = {};    // screen name -> the title's screenshot
const written = {};  // screen name -> { picture, photo }
try {
  for (const screen of screens) {
    const context = await browser.newContext({
      viewport: { width: screen.viewport[0], height: screen.viewport[1] }, deviceScaleFactor: screen.ratio,
      hasTouch: true, isMobile: !!screen.mobile });
    // The clock held from the first frame on, so that every screen shows the title at the same
    // moment of its animations.
    await context.addInitScript(() => {
      const hold = () => {
        if (!window.tattooStudio) return setTimeout(hold, 0);
        window.tattooStudio.firstFrame.then(() => window.tattooStudio.command("dump"));
      };
      hold();
    });
    let page = await openGame(context);
    if (screen.play) {
      // The saved picture and the Done's photo, written at this screen's pixels.
      const [x, y] = centre(await dump(page), "playButton");
      await run(page, `down ${x} ${y}`);
      await run(page, `up ${x} ${y}`);
      await run(page, "wait 0.5");
      await page.evaluate(playDesignInPage, { design: 1, parts: 7 });
      await page.evaluate(() => window.tattooStudio.stored());
      const photo = await page.evaluate(
        () => FS.readdir("/save/gallery").find((n) => /^photo-\d+\.png$/.test(n)));
      written[screen.name] = { picture: await fileOf(page, "Image_Save_1.png"),
                               photo: photo ? await fileOf(page, `gallery/${photo}`) : Buffer.alloc(0) };
      await page.close();
      page = await openGame(context);
    }
    const sizes = await page.evaluate(() => {
      const canvas = document.getElementById("canvas");
      const gl = canvas.getContext("webgl");
      return [canvas.width, canvas.height, gl.drawingBufferWidth, gl.drawingBufferHeight];
    });
    check(sizes.join() === [...screen.backing, ...screen.backing].join(),
          `${screen.name}: the backing store and the drawing buffer are ${screen.backing.join(" x ")} (${sizes.join(", ")})`);

    // The title with the clock held, then a child's tour: the play button, the choice's home
    // button, the play button again, the first body area, a page of the book.
    await run(page, "wait 1");
    const shot = await page.screenshot();
    shots[screen.name] = shot;
    writeFileSync(path.join(outDir, `${screen.name.replace(/ /g, "-")}.png`), shot);
    const cdp = await context.newCDPSession(page);
    const tour = [];
    const title = await dump(page);
    tour.push(await touch(page, cdp, centre(title, "playButton"), 0.6));
    tour.push(await touch(page, cdp, centre(await dump(page), "homeButton"), 0.6));
    tour.push(await touch(page, cdp, centre(await dump(page), "playButton"), 0.6));
    tour.push(await touch(page, cdp, centre(await dump(page), "viewButtons[0]"), 1.2));
    tour.push(await touch(page, cdp, [700, 400], 0.8));
    const want = ["Level_Screen", "Main_Screen", "Level_Screen", "Level_screen_book", "Tatoo_Draw_Playarea_one"];
    check(tour.join() === want.join(), `${screen.name}: every touch lands (${tour.join(" > ")})`);
    if (screen.ratio === 2 && !screen.mobile)
      writeFileSync(path.join(outDir, "play-area-at-2x.png"), await page.screenshot());
    if (screen.ratio === 1) {
      // A larger window: the backing store follows, and the emptied canvas shows the frame
      // again though the clock is held (no new frame runs).
      await page.setViewportSize({ width: 1280, height: 960 });
      await page.waitForTimeout(300);
      const shot = await page.screenshot();
      const after = await page.evaluate(async (b64) => {
        const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${b64}`)).blob());
        const c = new OffscreenCanvas(64, 48).getContext("2d");
        c.drawImage(bitmap, 0, 0, 64, 48);
        const px = c.getImageData(0, 0, 64, 48).data;
        let black = 0;
        for (let i = 0; i < px.length; i += 4) black += px[i] + px[i + 1] + px[i + 2] < 30;
        const canvas = document.getElementById("canvas");
        return { size: [canvas.width, canvas.height], black: black / (px.length / 4) };
      }, shot.toString("base64"));
      check(after.size.join() === "1280,960" && after.black < 0.05,
            `${screen.name}: in a 1280 x 960 window the backing store is ${after.size.join(" x ")} and the play area shows (${(after.black * 100).toFixed(0)} % black)`);
    }
    await context.close();
  }

  // The 2x title against the 1x one. The same screen: both scaled down to 128 x 96 are near
  // each other (the title moves a little between the two; a frame drawn into a corner of the
  // canvas would be far off). Sharper: the 2x shot has detail a 1024 x 768 picture cannot hold,
  // measured as the squares of neighbouring pixels' differences (which an edge two pixels wide
  // halves) against the same shot taken down to 1024 x 768 and up again; the 1x shot scaled up
  // to 2x, as the browser showed a 1024 x 768 canvas before, is the control.
  const one = shots["a computer at 1x"], two = shots["a computer at 2x"];
  const compared = await (await browser.newPage()).evaluate(async ([a, b]) => {
    const bitmap = async (b64) => createImageBitmap(await (await fetch(`data:image/png;base64,${b64}`)).blob());
    const [small, large] = [await bitmap(a), await bitmap(b)];
    const draw = (img, w, h) => {
      const c = new OffscreenCanvas(w, h);
      c.getContext("2d").drawImage(img, 0, 0, w, h);
      return c;
    };
    const pixels = (c) => c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    const energy = (c) => {
      const px = pixels(c), w = c.width, h = c.height;
      const lum = (i) => 0.299 * px[i] + 0.587 * px[i + 1] + 0.114 * px[i + 2];
      let sum = 0;
      for (let y = 0; y < h - 1; ++y)
        for (let x = 0; x < w - 1; ++x) {
          const i = (y * w + x) * 4;
          const dx = lum(i + 4) - lum(i), dy = lum(i + w * 4) - lum(i);
          sum += dx * dx + dy * dy;
        }
      return sum / (w * h);
    };
    const detail = (c) => energy(c) / energy(draw(draw(c, 1024, 768), 2048, 1536));
    const [p, q] = [pixels(draw(small, 128, 96)), pixels(draw(large, 128, 96))];
    let diff = 0;
    for (let i = 0; i < p.length; i += 4)
      for (let k = 0; k < 3; ++k) diff += Math.abs(p[i + k] - q[i + k]);
    return { sizes: [small.width, small.height, large.width, large.height], diff: diff / (p.length / 4 * 3),
             sharp: detail(draw(large, 2048, 1536)), scaled: detail(draw(small, 2048, 1536)) };
  }, [one.toString("base64"), two.toString("base64")]);
  check(compared.sizes.join() === "1024,768,2048,1536" && compared.diff < 3,
        `the 2x screenshot shows the 1x screen (mean difference ${compared.diff.toFixed(2)} of 255 at 128 x 96)`);
  check(compared.sharp > 1.1 * compared.scaled,
        `the 2x screenshot holds more detail than the 1x one scaled up (${compared.sharp.toFixed(2)} against ${compared.scaled.toFixed(2)})`);

  // What the game writes does not depend on the screen.
  const a = written["a computer at 1x"], b = written["a computer at 2x"];
  check(pngSize(b.picture).join(" x ") === "1024 x 768" && b.picture.equals(a.picture),
        `at 2x the saved picture is ${pngSize(b.picture).join(" x ")}, byte for byte the 1x one (${b.picture.length} bytes)`);
  check(b.photo.length > 0 && pngSize(b.photo).join() === pngSize(a.photo).join() && b.photo.equals(a.photo),
        `at 2x the gallery's photo is ${pngSize(b.photo).join(" x ")}, byte for byte the 1x one`);
} finally {
  await browser.close();
  await site.close();
}

noConsoleErrors(errors);
finish();
