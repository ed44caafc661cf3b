// Plays one design from the activity choice to the saved picture, in the page, through
// window.tattooStudio.command only, as a child would: it finds the pulsing green dot and brings
// the pencil's tip onto it (the finger 100 design units right of and 12 above the dot), drags the
// sheets onto the marker, rubs, paints and taps Done. It never reads the game's tables. The same
// player as tests/game/tattoo/TattooPlayer.h, for the page.
//
// Runs inside the page (page.evaluate); returns what it saw, throws on the first surprise.
// `settle`: the seconds it lets the game run after the Done tap (0: it returns in the Done's own
// frame, with the picture's save under way). `stopAt`, when given: it returns as soon as the play
// area reaches that stage (2: the first stroke traced, the finger still down; 13: the sheets on
// the marker; 17: the outline revealed), leaving the work in progress.
export async function playDesignInPage({ design, parts, settle = 1.0, stopAt = -1 }) {
  const ts = window.tattooStudio;
  // The screens wait for their asset packages in real time while the commands run the game's
  // clock: the play is scripted for a game whose packages are all in.
  await ts.assetsLoaded;
  const run = async (line) => {
    const answer = await ts.command(line);
    if (answer.startsWith("error")) throw new Error(`${line}: ${answer}`);
    return answer;
  };
  const dump = async () => JSON.parse(await run("dump"));
  const nodeIn = (d, path) => {
    let found = null;
    for (const n of d.nodes) if (n.path === path) found = n;
    return found;
  };
  const node = async (path) => nodeIn(await dump(), path);
  const centreOf = (n) => [(n.box[0] + n.box[2]) / 2, (n.box[1] + n.box[3]) / 2];
  const centre = async (path) => {
    const n = await node(path);
    if (!n) throw new Error(`no node ${path}`);
    return centreOf(n);
  };
  const wait = (s) => run(`wait ${s}`);
  const tap = async (x, y) => {
    await run(`down ${x} ${y}`);
    await run(`up ${x} ${y}`);
  };
  const tapNode = async (path) => tap(...(await centre(path)));
  const state = async () => (await dump()).state;
  const expectStage = async (want, where) => {
    const got = (await state()).stage;
    if (got !== want) throw new Error(`${where}: stage ${got}, expected ${want}`);
    return got === stopAt;
  };
  const stopped = async () => ({ stage: (await state()).stage, scene: (await dump()).scene });

  // The activity choice may have waited for its package (in real time, on a slow machine longer
  // than the caller's wait): the game runs until it has entered, and as long again as a child
  // waits for it to settle.
  if ((await dump()).scene !== "Level_Screen") {
    for (let i = 0; i < 50 && (await dump()).scene !== "Level_Screen"; ++i) await wait(0.2);
    await wait(0.8);
  }
  // The activity choice: the back, then the book opens on the first design.
  await tapNode("viewButtons[0]");
  await run("frames 1");
  await wait(1.1);
  for (let i = 1; i < design; ++i) {
    await tapNode("nextButton");
    await wait(0.7);
  }
  await tap(700, 400);
  await run("frames 1");
  await wait(0.6);

  // Tracing.
  const isDot = (n) => n.path.startsWith("dots[");
  const onScreen = (n) => n.box[2] > 0 && n.box[0] < 1024 && n.box[3] > 0 && n.box[1] < 768;
  const targetDot = async () => {
    const before = await dump();
    await run("frames 3");
    const after = await dump();
    const size = new Map();
    for (const n of before.nodes) if (isDot(n)) size.set(n.path, n.sx);
    let firstGreen = "";
    let any = false;
    for (const n of after.nodes) {
      if (!isDot(n) || !onScreen(n)) continue;
      any = true;
      if (n.texture !== "green_dote.png") continue;
      if (Math.abs((size.get(n.path) ?? 0) - n.sx) > 1e-5) return { path: n.path, at: centreOf(n) };
      if (n.path === "dots[0]") firstGreen = { path: n.path, at: centreOf(n) };
    }
    return any ? firstGreen : "";
  };
  await run("down 600 200");
  let moves = 0;
  for (let guard = 0; guard < 2000 && (await state()).stage < 10; ++guard) {
    if ((await state()).stage === stopAt) return stopped();
    const target = await targetDot();
    // Looking takes frames, in which a stroke may end.
    if ((await state()).stage === stopAt) return stopped();
    if (!target) {
      await run("frames 6");
      continue;
    }
    await run(`move ${target.at[0] + 100} ${target.at[1] + 12}`);
    await run("frames 1");
    ++moves;
  }
  await run("up 600 200");
  await expectStage(10, "after tracing");

  // Transfer: the sheets, the towel, the pen.
  const rubOver = async (path, count) => {
    const [x, y] = await centre(path);
    for (let i = 0; i < count; ++i)
      await run(`move ${x + ((i % 5) - 2) * 3} ${y + ((i % 3) - 1) * 3}`);
  };
  await wait(3.5);
  await expectStage(11, "the sheets");
  await tapNode("outlineSheet");
  await expectStage(12, "outline sheet taken");
  const [mx, my] = await centre("indicator");
  await run("down 330 320");
  await run(`move ${mx} ${my}`);
  await run(`up ${mx} ${my}`);
  if (await expectStage(13, "sheet on the marker")) return stopped();
  await wait(0.6);
  await run(`down ${(await centre("towel")).join(" ")}`);
  await expectStage(14, "towel taken");
  await rubOver("outlineSheet", 128);
  await run("up 600 600");
  await wait(0.6);
  await run(`down ${(await centre("towel")).join(" ")}`);
  await rubOver("outlineSheet", 127);
  await expectStage(15, "rubbed");
  await run("up 600 600");
  await wait(1.2);
  await tapNode("glueSheet");
  await wait(1.6);
  await expectStage(16, "the pen");
  await run("down 330 320");
  await rubOver("outlineSheet", 215);
  await run("up 600 600");
  await expectStage(17, "revealed");
  await wait(1.3);
  if (stopAt === 17) return stopped();

  // Colouring: each part gets the next colour, tapped where no earlier part covers it.
  const inside = (b, x, y) => x >= b[0] && x <= b[2] && y >= b[1] && y <= b[3];
  const earlier = [];
  let painted = 0;
  for (let k = 0; k < parts; ++k) {
    const d = await dump();
    const part = `parts[${k}]`;
    const box = nodeIn(d, part)?.box;
    const others = earlier.map((p) => nodeIn(d, p)?.box).filter(Boolean);
    earlier.push(part);
    if (!box) continue;
    let spot = null;
    for (let i = 1; i < 20 && !spot; ++i)
      for (let j = 1; j < 20 && !spot; ++j) {
        const x = box[0] + ((box[2] - box[0]) * i) / 20;
        const y = box[1] + ((box[3] - box[1]) * j) / 20;
        if (others.every((o) => !inside(o, x, y))) spot = [x, y];
      }
    if (!spot) continue;
    await tapNode(`colourPanel/colourBoxes[${k % 10}]`);
    await tap(spot[0], spot[1]);
    ++painted;
  }
  await wait(0.6);
  await tapNode("doneButton");
  await expectStage(18, "done");
  if (settle > 0) await wait(settle);
  return { moves, painted, scene: (await dump()).scene };
}
