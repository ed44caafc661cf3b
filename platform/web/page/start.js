// The page's start (the first of the page scripts): the window.tattooStudio automation function,
// the page's log, the start of the game once the writable folder is read back, the frame loop
// and what the page's scripts and tests read of the screens.
// The page's scripts are the files of platform/web/page/, each one --pre-js placed ahead of
// Emscripten's output in the order platform/web/CMakeLists.txt gives (this one first). The
// functions of theirs that the host calls are declared once, in platform/web/PageScript.cpp;
// the host's entry points that they call (Module._ts_web_*), in platform/web/WebEntryPoints.h.
// What goes wrong is said in the page's log (Module.tsSay: window.tattooStudio.log and a console
// warning), never as a console error: the browser tests treat any console error as a failure.
"use strict";

var tsFirstFrameResolve;
var tsFirstFrame = new Promise(function (resolve) { tsFirstFrameResolve = resolve; });

// ---- The automation function -----------------------------------------------------------------

window.tattooStudio = {
  // Resolves to the driver's one-line answer (docs/automation.md). From the first command on,
  // commands hold the game's clock (see release). A command runs once the pictures the page is
  // decoding are in the asset folder (packages.js), the clock held meanwhile: a screen one tap
  // from the one showing is ready for a tap at once, however quickly the commands come, as it is
  // for a child's finger.
  command: function (line) {
    return tsFirstFrame.then(function () {
      Module._ts_web_hold_clock();
      return Module.tsPackages.decodingDone();
    }).then(function () {
      return Module.ccall("ts_web_command", "string", ["string"], [String(line)]);
    });
  },
  // Gives the clock back to real time after commands held it.
  release: function () {
    return tsFirstFrame.then(function () { Module._ts_web_release_clock(); });
  },
  // Resolves once the first frame is on the canvas.
  firstFrame: tsFirstFrame,
  // Milliseconds from the start of navigation to the first frame on the canvas.
  firstFrameMs: null,
  // When each step of the start was done, in milliseconds from navigation (the first time
  // only): programArrived (its last byte), programCompiled, runtimeStarted, storageRead,
  // titleLanded (its bytes in and checked), titleDecoded (its pictures in the asset folder),
  // gameStarted, firstFrame. Where a start's time goes, step by step.
  steps: {},
  // The writable folder's files, and one of them as bytes (a picture kept before this visit is
  // empty until the gallery has asked for it: fetchFile brings its bytes in).
  files: function () {
    return FS.readdir(Module.tsWritable).filter(function (n) { return n !== "." && n !== ".."; });
  },
  readFile: function (name) { return FS.readFile(Module.tsWritable + "/" + name); },
  fetchFile: function (name) {
    return new Promise(function (resolve) {
      Module.tsStorage.fetchBytes(Module.tsWritable + "/" + name, resolve);
    });
  },
  // Bytes of the writable folder's files the page holds ({ bytes, files }).
  heldBytes: function () { return Module.tsStorage.heldBytes(); },
  // Resolves once everything written so far is in IndexedDB.
  stored: function () { return Module.tsStorage.idle(); },
  // Why the game could not start, or null.
  failure: null,
  // "granted" once the browser keeps the site's storage until it is removed, "refused" when it
  // was asked and said no, null before.
  persistence: null,
  // True when a start found none of the photos kept before: the browser's storage was cleared.
  keepsakesCleared: false,
  // What the page had to do without (storage, sound), one line each, said once.
  log: [],
  // On a page opened with ?trace: the driver's trace so far (docs/automation.md), one object a
  // line: the screens, the sounds, the ad bridge's calls. Null on other pages.
  trace: function () {
    if (!Module.tsTraced) return null;
    var text = "";
    try {
      text = FS.readFile("/trace.jsonl", { encoding: "utf8" });  // WebHost.cpp: kTraceFile
    } catch (err) {
      return [];  // the game has not started yet
    }
    return text.split("\n").filter(Boolean).map(function (line) { return JSON.parse(line); });
  },
};
// Scripts and tests ask for the trace in the page's address; a family's page keeps none.
Module.tsTraced = /(^|[?&])trace(=|&|$)/.test(location.search.slice(1));

// Records the first time a step of the start is done (window.tattooStudio.steps).
Module.tsStep = function (name) {
  var steps = window.tattooStudio.steps;
  if (!(name in steps)) steps[name] = performance.now();
};

Module.tsFirstFrame = function () {
  Module.tsStep("firstFrame");
  window.tattooStudio.firstFrameMs = performance.now();
  tsFirstFrameResolve();
  if (Module.onFirstFrame) Module.onFirstFrame();
};

Module.tsFatal = function (why) {
  window.tattooStudio.failure = why;
  if (Module.onFailure) Module.onFailure(why);
};

// ---- The page's log -------------------------------------------------------------------------

// One line of the page's log ("storage: ...", "sound: ..."): kept for scripts and shown as a
// warning in the browser's developer tools.
Module.tsSay = function (line) {
  window.tattooStudio.log.push(line);
  console.warn("Tattoo Studio: " + line);
};

// ---- The start -------------------------------------------------------------------------------

// The writable folder is read back (storage.js), then the game starts (WebHost.cpp: ts_web_start)
// and the page's input and context watch are attached (input.js, context.js).
Module.tsMountStorage = function (folder) {
  Module.tsWritable = folder;
  Module.tsStorage.mount(folder, function () {
    Module.tsStep("storageRead");
    Module._ts_web_start();
    // A game that cannot be drawn takes no input: a tap would only wake its sound.
    if (window.tattooStudio.failure) return;
    tsAttachInput();
    tsWatchContext();
    Module.tsBackingStore.tellHost();
    // The page going away (a reload, a link, the tab closed): a hidden page has done this at
    // visibilitychange already; one that goes while shown (some browsers) does it here.
    window.addEventListener("pagehide", function () { Module._ts_web_leaving(); });
  });
};

// The game's frames, one call a browser animation frame (WebHost.cpp: tick), until the runtime
// stops.
Module.tsRunFrames = function () {
  Module.tsStep("gameStarted");
  function frame() {
    if (ABORT) return;
    requestAnimationFrame(frame);
    Module._ts_web_tick();
  }
  requestAnimationFrame(frame);
};

// For the page's scripts and tests: the screens as they entered, the service worker's build.
// Each screen as it entered: { scene (its class name), ms (from navigation, after its first
// frame) }.
window.tattooStudio.scenes = [];
Module.tsSceneEntered = function (scene, opens) {
  window.tattooStudio.scenes.push({ scene: scene, ms: performance.now() });
  Module.tsPackages.entered(scene, opens);
};
// Resolves to the build id of the service worker that controls the page, or null.
window.tattooStudio.workerBuild = function () {
  var worker = navigator.serviceWorker && navigator.serviceWorker.controller;
  if (!worker) return Promise.resolve(null);
  return new Promise(function (resolve) {
    var channel = new MessageChannel();
    channel.port1.onmessage = function (e) { resolve(e.data); };
    worker.postMessage({ type: "build" }, [channel.port2]);
  });
};
