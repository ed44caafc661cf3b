// The program and the asset packages: both downloaded and the packages written into the asset
// folder as they land.
// One of the page's scripts (start.js says how they fit together).
"use strict";

// ---- The program and the asset packages --------------------------------------------------------
//
// The page (index.html) starts the downloads of the program (tattoo-studio.wasm) and of the title
// screen's package beside this script, before it runs: Module.tsEarly. What follows compiles the
// program as it arrives and streams the asset packages, in the order of the build (tsBuild,
// stamped into the page: tools/web/packages.py and stamp.py), each written into the asset folder
// as it lands, its pictures decoded while a screen wants them (settle, below).
// The title's package shares the network with the program and this script only: it is smaller
// than the program, so its pictures are in and decoded while the program's last bytes arrive,
// and the first frame follows the program's start at once. The others wait for both. A screen
// that asks for packages not in yet (the host's readiness hook: screenReady) gets them first,
// those not needed meanwhile being put off (their download stopped, begun again later), and the
// loading bar over the screen that is leaving. Downloads that fail are tried again, later and
// later, for as long as the page runs.

Module.tsPackages = (function () {
  var kLookahead = 32768;  // bytes still to come when the next download is asked for: its round
                           // trip overlaps the end of the one before
  var kRetryMs = [500, 1000, 2000, 5000, 10000, 30000];
  var kStallMs = 8000;       // a download with no byte for this long is stopped and tried again
  var kQuietMs = 1500;       // ... and one quiet for this long lets the next download start
  var kOfflineFailures = 3;  // failures in a row before the loading bar shows "no connection"
  var packages = tsBuild.packages.map(function (p, i) {
    return { name: p.name, url: p.url, bytes: p.bytes, sha256: p.sha256, order: i,
             state: "queued", received: 0, kept: null, pictures: [], others: [], decoded: null,
             drops: 0, stop: null,
             failures: 0,
             retryAt: 0, startedMs: null, landedMs: null, mountedMs: null, said: false };
  });
  var failuresInARow = 0;
  var byName = new Map(packages.map(function (p) { return [p.name, p]; }));
  var program = { bytes: tsBuild.program.bytes, received: 0, done: false };
  var folder = null;      // the asset folder, once the runtime is up (start)
  var firstMounted = [];  // call-backs for when the title screen's package is in
  var hurried = [];       // the packages a waiting screen needs, ahead of the build's order
  var hurriedKey = "";
  var shownFor = null;    // the packages the loading bar shows while a screen waits, or null
  var landedCount = 0;
  var near = tsBuild.near || {};  // the screens one tap from each
  var showing = null;             // the screen that shows (its class name), once one has entered
  var showingOpens = [];          // a screen one tap from it that tsBuild.near cannot know
  var waitingKey = "";            // the screen that waits to enter, and its part, while one does
  var waitingNeeds = [];          // ... and every package it needs
  var parts = tsBuild.parts || {};  // the packages of nodes that not every start shows
  var keepEverything = false;     // every package's pictures in the folder (allPictures)
  var quietWaiters = [];          // call-backs for when no package is being decoded
  var allResolve;
  var all = new Promise(function (resolve) { allResolve = resolve; });

  function now() { return performance.now(); }
  function isIn(p) { return p.state === "mounted"; }
  function isDecoding(p) { return p.state === "decoding" && !p.decoded; }

  function bar() {
    if (!Module.tsBar) return;
    if (!window.tattooStudio.firstFrameMs) {
      // Before the first frame: the program and the title screen's pictures.
      var first = packages[0];
      var got = program.received + (isIn(first) ? first.bytes : first.received);
      Module.tsBar(0.95 * got / Math.max(1, program.bytes + first.bytes));
    } else if (shownFor) {
      var want = 0, have = 0;
      shownFor.forEach(function (p) { want += p.bytes; have += isIn(p) ? p.bytes : p.received; });
      Module.tsBar(have / Math.max(1, want));
    }
  }

  // The package's index ({ files: [[name, bytes], ...] }) and where its files start, or null
  // when it is not a whole package: its files must fill it exactly.
  function indexOf(bytes) {
    try {
      var view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      if (bytes.byteLength < 8 || view.getUint32(0, false) !== 0x5453504b /* "TSPK" */) return null;
      var indexBytes = view.getUint32(4, true);
      if (8 + indexBytes > bytes.byteLength) return null;
      var index = JSON.parse(new TextDecoder().decode(bytes.subarray(8, 8 + indexBytes)));
      var at = 8 + indexBytes;
      if (!index || !Array.isArray(index.files)) return null;
      for (var i = 0; i < index.files.length; ++i) {
        var f = index.files[i];
        if (!Array.isArray(f) || typeof f[0] !== "string" || !(f[1] >= 0)) return null;
        at += f[1];
      }
      return at === bytes.byteLength ? { files: index.files, start: 8 + indexBytes } : null;
    } catch (err) {
      return null;
    }
  }

  // ---- The asset folder: what a screen shows and what it is one tap from -------------------
  //
  // A landed package's files other than pictures (sounds, particles) are written into the
  // asset folder at once and stay. Its pictures stay as the WebP bytes that arrived, decoded into
  // the folder (Module.tsPictures, pictures.js) only while a package is wanted: one that the
  // screen showing needs, or a screen one tap from it (tsBuild.near, tools/web/packages.py), or a
  // screen that waits to enter; and, before the first frame, the title's alone. Pictures no
  // wanted package holds are dropped from the folder (decoded, they weigh some 60 times their
  // WebP bytes; the texture cache keeps what the screen showing has on the GPU) and decoded
  // again when a screen wants them. A screen that asks for a package whose pictures are not in
  // waits, as for one still on its way (screenReady), so the engine never finds one missing.

  // The packages of a screen (its class name), or of a part of one (`isPart`: tsBuild.parts).
  function neededBy(name, isPart) {
    return ((isPart ? parts : tsBuild.screens)[name] || []).map(function (n) { return byName.get(n); });
  }

  function wanted() {
    // The title's, and those of the nodes the table names (the title's continueButton: small).
    var want = new Set([packages[0]]);
    Object.keys(parts).forEach(function (part) {
      neededBy(part, true).forEach(function (p) { want.add(p); });
    });
    if (keepEverything) packages.forEach(function (p) { want.add(p); });
    if (showing) {
      [showing].concat(near[showing] || [], showingOpens).forEach(function (screen) {
        neededBy(screen).forEach(function (p) { want.add(p); });
      });
    }
    waitingNeeds.forEach(function (p) { want.add(p); });
    return want;
  }

  // The folder made what is wanted now: the decoding of wanted packages begun, the pictures of
  // others dropped.
  function settle() {
    var want = wanted();
    packages.forEach(function (p) {
      if (want.has(p)) {
        if (p.state === "landed") decodePictures(p);
      } else if (p.state === "mounted" && p.pictures.length) {
        dropPictures(p);
      }
    });
  }

  function writeOthers(p) {
    p.others.forEach(function (f) { FS.writeFile(folder + "/" + f[0], f[1], { canOwn: true }); });
    p.others = [];
    if (!p.pictures.length) mounted(p, null);
  }

  // A waiting screen's packages first, then those of the screen showing, then the build's order.
  function rank(p) {
    if (waitingNeeds.indexOf(p) >= 0) return -2;
    return showing && neededBy(showing).indexOf(p) >= 0 ? -1 : p.order;
  }

  function decodePictures(p) {
    p.state = "decoding";
    Module.tsPictures.decodeAll(p.pictures, function () { return rank(p); }).then(function (decoded) {
      if (p.order === 0) Module.tsStep("titleDecoded");
      if (!folder) {
        p.decoded = decoded;  // the runtime is not up yet: start() mounts them
      } else if (!wanted().has(p)) {
        p.state = "landed";  // no longer wanted while it was decoded
      } else {
        mounted(p, decoded);
      }
      if (!packages.some(isDecoding)) {
        var waiting = quietWaiters;
        quietWaiters = [];
        waiting.forEach(function (f) { f(); });
      }
    });
  }

  // Resolves once no package's pictures are being decoded.
  function decodingDone() {
    if (!packages.some(isDecoding)) return Promise.resolve();
    return new Promise(function (resolve) { quietWaiters.push(resolve); });
  }

  function mounted(p, decoded) {
    // The host learns first which waiting screen was made without these pictures.
    Module._ts_web_package_landing();
    if (decoded) {
      decoded.forEach(function (bytes, name) {
        FS.writeFile(folder + "/" + name, bytes, { canOwn: true });
      });
    }
    p.state = "mounted";
    p.mountedMs = now();
    if (p.order === 0) {
      var waiting = firstMounted;
      firstMounted = [];
      waiting.forEach(function (f) { f(); });
    }
  }

  function dropPictures(p) {
    p.pictures.forEach(function (f) {
      try {
        FS.unlink(folder + "/" + f[0]);
      } catch (err) {
        // a picture the browser could not decode was never written
      }
    });
    p.state = "landed";
    p.drops += 1;
  }

  function hex(buffer) {
    return Array.from(new Uint8Array(buffer), function (b) {
      return b.toString(16).padStart(2, "0");
    }).join("");
  }

  // A package whose bytes are all here is mounted only when they are the build's: its SHA-256
  // (where the browser can hash: a secure context) and a whole index. Anything else (a captive
  // portal's page, a download cut short, a damaged file) is a failed download.
  function landed(p, bytes) {
    var index = indexOf(bytes);
    if (!index) return failed(p, "not a whole package");
    var subtle = window.crypto && window.crypto.subtle;
    var checked = subtle && p.sha256 ? subtle.digest("SHA-256", bytes).then(hex)
                                     : Promise.resolve(p.sha256);
    checked.then(function (sha) {
      if (p.state !== "fetching") return;
      if (sha !== p.sha256) return failed(p, "not this build's package (its SHA-256 differs)");
      if (p.order === 0) Module.tsStep("titleLanded");
      p.state = "landed";
      p.landedMs = now();
      p.stop = null;
      p.failures = 0;
      failuresInARow = 0;
      offline(false);
      var at = index.start;
      index.files.forEach(function (f) {
        var file = [f[0], bytes.subarray(at, at + f[1])];
        at += f[1];
        (Module.tsPictures.isPicture(file[1]) ? p.pictures : p.others).push(file);
      });
      if (folder) writeOthers(p);
      if (++landedCount === packages.length) {
        allResolve();
        if (Module.onAllPackages) Module.onAllPackages();
      }
      settle();
      bar();
      next();
    }, function (err) { failed(p, String(err)); });
  }

  // The loading bar's "no connection" pictogram, after a few failures in a row.
  function offline(shown) {
    if (Module.tsNoConnection) Module.tsNoConnection(shown);
  }

  // A download that failed is tried again, later and later (with jitter, so that pages and
  // packages do not all ask at once), and at once when the browser says it is online again.
  // Said once a package in the page's log.
  function failed(p, why) {
    if (p.state !== "fetching") return;  // put off on purpose (hurry): queued already
    var stop = p.stop;
    p.state = "queued";
    p.received = 0;
    p.kept = null;  // what arrived may be the wrong part: the next try starts at byte 0
    p.stop = null;
    if (stop) stop.abort();
    var wait = Math.round(kRetryMs[Math.min(p.failures, kRetryMs.length - 1)] *
                          (0.75 + 0.5 * Math.random()));
    p.failures += 1;
    p.retryAt = now() + wait;
    if (!p.said) {
      p.said = true;
      Module.tsSay("loading: the package " + p.name + " did not arrive (" + why +
                   "); it is asked for again");
    }
    if (++failuresInARow >= kOfflineFailures) offline(true);
    setTimeout(next, wait + 2);  // timers may fire a fraction of a millisecond early
    bar();
  }
  window.addEventListener("online", function () {
    packages.forEach(function (p) { p.retryAt = 0; });
    next();
  });

  // Reads a response to its end, counting what arrives. A download put off half-way (hurry)
  // asked for the rest only (from): a server that answers with exactly that range (206) adds to
  // what arrived before; one that sends the whole file starts it again.
  function readAll(response, p, from, stop) {
    if (!response.ok) return Promise.reject(new Error("HTTP " + response.status));
    var resumed = from > 0 && response.status === 206 &&
                  (response.headers.get("Content-Range") || "").indexOf("bytes " + from + "-") === 0;
    if (!resumed) {
      p.kept = [];
      p.received = 0;
    }
    if (!response.body || !response.body.getReader) {
      return response.arrayBuffer().then(function (b) {
        if (p.stop !== stop) throw new Error("put off");
        p.kept.push(new Uint8Array(b));
        p.received += b.byteLength;
        return joined(p);
      });
    }
    var reader = response.body.getReader();
    var chunks = p.kept;
    function more() {
      return reader.read().then(function (r) {
        if (r.done) return;
        if (p.stop !== stop) throw new Error("put off");  // a read that ended as it was stopped
        chunks.push(r.value);
        p.lastByteMs = now();
        p.received += r.value.byteLength;
        bar();
        next();
        return more();
      });
    }
    return more().then(function () { return joined(p); });
  }

  function joined(p) {
    var out = new Uint8Array(p.received);
    var at = 0;
    p.kept.forEach(function (c) { out.set(c, at); at += c.byteLength; });
    p.kept = null;
    return out;
  }

  function download(p, started) {
    p.state = "fetching";
    var from = p.kept && p.received > 0 ? p.received : 0;
    if (!from) {
      p.kept = null;
      p.received = 0;
    }
    p.startedMs = now();
    var stop = window.AbortController ? new AbortController() : null;
    p.stop = stop;
    p.lastByteMs = now();
    // The watchdog: a download that stalls (a phone's network, a server that stops answering) is
    // stopped and tried again, and the packages behind it go on.
    var watchdog = setInterval(function () {
      if (p.stop !== stop) return clearInterval(watchdog);
      if (now() - p.lastByteMs < kStallMs) return next();
      clearInterval(watchdog);
      failed(p, "no byte for " + kStallMs / 1000 + " s");
    }, 1000);
    var ask = stop ? { signal: stop.signal } : {};
    if (from) ask.headers = { Range: "bytes=" + from + "-" };
    var response = started || fetch(p.url, ask);
    response.then(function (r) { return readAll(r, p, from, stop); })
            .then(function (bytes) { if (p.stop === stop) landed(p, bytes); },
                  function (err) { if (p.stop === stop) failed(p, String(err)); });
  }

  function inFlight() { return packages.filter(function (p) { return p.state === "fetching"; }); }

  // Starts the next download, if the network has room: at most two at once, the second only
  // once the first nearly has all its bytes (or has gone quiet). The program and the title's
  // package go alone.
  function next() {
    var t = now();
    var first = packages[0];
    if (first.state === "queued" && first.retryAt <= t) download(first);
    if (!program.done || first.state === "queued" || first.state === "fetching") return;
    var flying = inFlight();
    if (flying.length >= 2) return;
    // One that has had no byte for a while is no reason for the rest to wait behind it.
    if (flying.length === 1 && flying[0].bytes - flying[0].received > kLookahead &&
        t - flying[0].lastByteMs < kQuietMs)
      return;
    var order = hurried.concat(packages);
    for (var i = 0; i < order.length; ++i) {
      var p = order[i];
      if (p.state !== "queued" || p.retryAt > t) continue;
      download(p);
      return next();
    }
  }

  // A waiting screen's packages first: downloads it does not need are put off.
  function hurry(needed) {
    var key = needed.map(function (p) { return p.name; }).join();
    if (key === hurriedKey) return;
    hurriedKey = key;
    hurried = needed;
    // Needed packages that have all landed (their pictures being decoded) want no network: a
    // download put off for them would only be asked for again at once, its bytes on the way lost.
    var toDownload = needed.some(function (p) { return p.state === "queued" || p.state === "fetching"; });
    if (toDownload) inFlight().forEach(function (p) {
      if (needed.indexOf(p) >= 0 || p.order === 0) return;
      // What arrived stays (p.kept, p.received): the download asks for the rest later.
      var stop = p.stop;
      p.state = "queued";
      p.stop = null;
      if (stop) stop.abort();
    });
    next();
  }

  return {
    // The runtime is up: packages are written into `assetFolder` from now on.
    start: function (assetFolder) {
      Module.tsStep("runtimeStarted");
      folder = assetFolder;
      FS.mkdir(folder);
      packages.forEach(function (p) {
        if (p.state === "queued" || p.state === "fetching") return;
        writeOthers(p);
        var decoded = p.decoded;
        p.decoded = null;
        if (decoded) mounted(p, decoded);
      });
      settle();
      next();
    },
    // Whether the title screen's package is in; if not, `then` runs once it is.
    firstIn: function (then) {
      if (isIn(packages[0])) return true;
      firstMounted.push(then);
      return false;
    },
    // 1: every package the screen (its class name) needs is in, and those of `part` (a node of
    // it that tsBuild.parts names, or ""); 0: not yet (with `hurry`, they come first and the
    // loading bar shows their progress); -1: a screen no package names.
    screenReady: function (screen, part, hurryUp) {
      if (!tsBuild.screens[screen]) return -1;
      var all = neededBy(screen).concat(part ? neededBy(part, true) : []);
      var needed = all.filter(function (p) { return !isIn(p); });
      if (needed.length === 0) return 1;
      if (hurryUp) {
        hurry(needed);
        if (waitingKey !== screen + " " + part) {
          waitingKey = screen + " " + part;
          waitingNeeds = all;
          settle();
        }
        if (!shownFor) {
          shownFor = needed;
          bar();
        }
      }
      return 0;
    },
    // The screen that waited has entered.
    waitOver: function () {
      shownFor = null;
      hurried = [];
      hurriedKey = "";
      waitingKey = "";
      waitingNeeds = [];
      if (Module.tsBar) Module.tsBar(null);
      settle();
    },
    // A screen (its class name) has entered: its packages and those of the screens one tap away
    // (`opens`, when given, one more) are decoded, the others' pictures dropped.
    entered: function (screen, opens) {
      showing = screen;
      showingOpens = opens ? [opens] : [];
      settle();
    },
    // Every package's pictures decoded into the folder, to stay (for a test that reads them
    // all): resolves once they are.
    allPictures: function () {
      keepEverything = true;
      settle();
      return all.then(function () {
        return new Promise(function (resolve) {
          (function check() {
            if (packages.every(isIn)) return resolve();
            setTimeout(check, 20);
          })();
        });
      });
    },
    decodingDone: decodingDone,
    programBytes: function (n) {
      if (n === null) {
        Module.tsStep("programArrived");
        program.done = true;
        next();
      } else {
        program.received += n;
      }
      bar();
    },
    // The title's download began in the page (Module.tsEarly), beside the program's.
    begin: function () { download(packages[0], Module.tsEarly && Module.tsEarly.title); },
    all: all,
    list: function () {
      return packages.map(function (p) {
        return { name: p.name, state: p.state, bytes: p.bytes, received: p.received,
                 startedMs: p.startedMs, landedMs: p.landedMs, mountedMs: p.mountedMs,
                 failures: p.failures, drops: p.drops };
      });
    },
  };
})();

// The program compiles while it downloads (the page began the download: Module.tsEarly), its
// bytes counted for the loading bar. The response is made again with the program's type, which
// the streaming compile needs whatever the server said.
Module.instantiateWasm = function (imports, done) {
  var tries = 0;
  function counted(response) {
    if (!response.ok) throw new Error("HTTP " + response.status);
    if (!response.body || !response.body.getReader || !window.ReadableStream) {
      return response.arrayBuffer().then(function (b) {
        Module.tsPackages.programBytes(b.byteLength);
        Module.tsPackages.programBytes(null);
        return new Response(b, { headers: { "Content-Type": "application/wasm" } });
      });
    }
    var reader = response.body.getReader();
    var stream = new ReadableStream({
      pull: function (c) {
        return reader.read().then(function (r) {
          if (r.done) {
            Module.tsPackages.programBytes(null);
            c.close();
          } else {
            Module.tsPackages.programBytes(r.value.byteLength);
            c.enqueue(r.value);
          }
        });
      },
      cancel: function (why) { return reader.cancel(why); },
    });
    return new Response(stream, { headers: { "Content-Type": "application/wasm" } });
  }
  function compile(response) {
    return Promise.resolve(response).then(counted).then(function (r) {
      if (WebAssembly.instantiateStreaming) return WebAssembly.instantiateStreaming(r, imports);
      return r.arrayBuffer().then(function (b) { return WebAssembly.instantiate(b, imports); });
    });
  }
  function attempt(response) {
    compile(response).then(function (result) {
      Module.tsStep("programCompiled");
      done(result.instance, result.module);
    },
                           function (err) {
      // A download cut off (a phone's network): again, a few times, then the red bar.
      if (++tries >= 4) return Module.tsFatal("the program could not be loaded (" + err + ")");
      setTimeout(function () { attempt(fetch(tsBuild.program.url)); }, 1000 * tries);
    });
  }
  attempt(Module.tsEarly.program);
  return {};
};
Module.tsPackages.begin();

// For the page's scripts and tests: the build and the packages.
window.tattooStudio.build = tsBuild.id;
// Resolves once every asset package has arrived: its sounds in the asset folder, its pictures
// kept as WebP and decoded there while a screen wants them.
window.tattooStudio.assetsLoaded = Module.tsPackages.all;
// Each package: name, state (queued, fetching; landed: its bytes in and checked, its pictures
// not in the asset folder; decoding; mounted: every file of it in the folder), bytes, received,
// startedMs (its last download began), landedMs (its bytes were in and checked) and mountedMs
// (its pictures were last written into the folder), in milliseconds from navigation, failures
// (downloads that failed) and drops (the times its pictures left the folder).
window.tattooStudio.packages = Module.tsPackages.list;
// Resolves once every package's pictures are in the asset folder, where they then stay.
window.tattooStudio.allPictures = Module.tsPackages.allPictures;
