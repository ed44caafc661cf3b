// The page side of the web host, placed ahead of Emscripten's output (--pre-js): the
// window.tattooStudio automation function, input from the canvas, the writable folder in
// IndexedDB, pictures leaving as downloads and the Web Audio state behind WebAudioBackend. Nothing here writes to the console:
// the browser test treats any console error as a failure.
"use strict";

var tsFirstFrameResolve;
var tsFirstFrame = new Promise(function (resolve) { tsFirstFrameResolve = resolve; });

// ---- The automation function -----------------------------------------------------------------

window.tattooStudio = {
  // Resolves to the driver's one-line answer (docs/automation.md). From the first command on,
  // commands hold the game's clock (see release).
  command: function (line) {
    return tsFirstFrame.then(function () {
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
  // The writable folder's files, and one of them as bytes.
  files: function () {
    return FS.readdir(Module.tsWritable).filter(function (n) { return n !== "." && n !== ".."; });
  },
  readFile: function (name) { return FS.readFile(Module.tsWritable + "/" + name); },
  // Resolves once everything written so far is in IndexedDB.
  stored: function () { return Module.tsStorage.idle(); },
  // Why the game could not start, or null.
  failure: null,
};

Module.tsFirstFrame = function () {
  window.tattooStudio.firstFrameMs = performance.now();
  tsFirstFrameResolve();
  if (Module.onFirstFrame) Module.onFirstFrame();
};

Module.tsFatal = function (why) {
  window.tattooStudio.failure = why;
  if (Module.onFailure) Module.onFailure(why);
};

// ---- The writable folder ---------------------------------------------------------------------

Module.tsStorage = {
  busy: false,
  again: false,
  waiters: [],
  // Copies the folder into IndexedDB; a request while one runs is folded into one more run.
  store: function () {
    var s = Module.tsStorage;
    if (s.busy) { s.again = true; return; }
    s.busy = true;
    FS.syncfs(false, function () {
      s.busy = false;
      if (s.again) { s.again = false; s.store(); return; }
      var w = s.waiters; s.waiters = [];
      w.forEach(function (f) { f(); });
    });
  },
  idle: function () {
    var s = Module.tsStorage;
    if (!s.busy) return Promise.resolve();
    return new Promise(function (resolve) { s.waiters.push(resolve); });
  },
};

Module.tsMountStorage = function (folder) {
  Module.tsWritable = folder;
  FS.mkdir(folder);
  FS.mount(IDBFS, {}, folder);
  // Without IndexedDB (a private window in some browsers) the folder still works for the visit.
  FS.syncfs(true, function () { Module._ts_web_start(); tsAttachInput(); });
};

// ---- Pictures leaving the app ----------------------------------------------------------------

// Offers a file of the virtual file system as a download named `name` (a PNG); false when the
// file cannot be read. The object URL is revoked a little later rather than at once: some
// browsers start reading it only after the click has returned.
Module.tsDownload = function (path, name) {
  var bytes;
  try { bytes = FS.readFile(path); } catch (err) { return false; }
  var url = URL.createObjectURL(new Blob([bytes], { type: "image/png" }));
  var a = document.createElement("a");
  a.href = url;
  a.download = name;
  a.style.display = "none";
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(function () { URL.revokeObjectURL(url); }, 1000);
  return true;
};

// ---- Input -----------------------------------------------------------------------------------

function tsAttachInput() {
  var canvas = Module.canvas;
  var finger = null;  // the pointer that is down; others are ignored, as the game wants one
  function at(e) {
    var r = canvas.getBoundingClientRect();
    return [(e.clientX - r.left) * canvas.width / r.width,
            (e.clientY - r.top) * canvas.height / r.height];
  }
  canvas.addEventListener("pointerdown", function (e) {
    Module.tsAudio.unlock();
    if (finger !== null || (e.pointerType === "mouse" && e.button !== 0)) return;
    finger = e.pointerId;
    try { canvas.setPointerCapture(e.pointerId); } catch (err) { /* a finished pointer */ }
    var p = at(e);
    Module._ts_web_pointer(0, e.pointerId, p[0], p[1]);
    e.preventDefault();
  });
  canvas.addEventListener("pointermove", function (e) {
    if (e.pointerId !== finger) return;
    var p = at(e);
    Module._ts_web_pointer(1, e.pointerId, p[0], p[1]);
    e.preventDefault();
  });
  function lift(phase) {
    return function (e) {
      if (e.pointerId !== finger) return;
      finger = null;
      var p = at(e);
      Module._ts_web_pointer(phase, e.pointerId, p[0], p[1]);
      e.preventDefault();
    };
  }
  canvas.addEventListener("pointerup", lift(2));
  canvas.addEventListener("pointercancel", lift(3));
  canvas.addEventListener("contextmenu", function (e) { e.preventDefault(); });
  function isBack(e) { return e.key === "Escape" || e.key === "Backspace"; }
  window.addEventListener("keydown", function (e) {
    Module.tsAudio.unlock();
    if (!isBack(e)) return;
    e.preventDefault();
    if (!e.repeat) Module._ts_web_back_key(1);
  });
  window.addEventListener("keyup", function (e) {
    if (!isBack(e)) return;
    e.preventDefault();
    Module._ts_web_back_key(0);
  });
  document.addEventListener("visibilitychange", function () {
    Module._ts_web_visibility(document.visibilityState === "visible" ? 1 : 0);
  });
}

// ---- Sound -----------------------------------------------------------------------------------

Module.tsAudio = (function () {
  var ctx = null;
  var visible = true;
  var buffers = new Map();  // path -> Promise of an AudioBuffer, or of null when undecodable
  var effects = new Map();  // id -> effect
  var music = null;         // { path, loop, paused, ended, source, offset, startedAt }
  var musicVolume = 1;
  var effectsVolume = 1;
  var musicGain = null;

  function clamp01(v) { return Math.max(0, Math.min(1, v)); }

  function buffer(path) {
    if (!buffers.has(path)) {
      var p;
      try {
        var bytes = FS.readFile(path);
        p = ctx.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength))
          .catch(function () { return null; });
      } catch (err) {
        p = Promise.resolve(null);
      }
      buffers.set(path, p);
    }
    return buffers.get(path);
  }

  // Seconds into a sound that started at startedAt from offset, played at rate.
  function position(startedAt, offset, rate, duration, loop) {
    var t = offset + (ctx.currentTime - startedAt) * rate;
    return loop && duration > 0 ? t % duration : Math.min(t, duration);
  }

  function startMusic() {
    var m = music;
    if (!ctx || !m || m.paused || m.source || m.ended) return;
    buffer(m.path).then(function (buf) {
      if (music !== m || m.paused || m.source || m.ended) return;
      if (!buf) { m.ended = true; return; }
      var src = ctx.createBufferSource();
      src.buffer = buf;
      src.loop = m.loop;
      src.connect(musicGain);
      src.onended = function () { if (m.source === src) { m.source = null; m.ended = true; } };
      m.startedAt = ctx.currentTime;
      src.start(0, m.offset);
      m.source = src;
    });
  }

  function stopMusicSource(keepPosition) {
    if (!music || !music.source) return;
    var src = music.source;
    if (keepPosition)
      music.offset = position(music.startedAt, music.offset, 1, src.buffer.duration, music.loop);
    music.source = null;
    src.onended = null;
    try { src.stop(); } catch (err) { /* already stopped */ }
  }

  function startEffect(e) {
    buffer(e.path).then(function (buf) {
      if (effects.get(e.id) !== e || e.paused || e.source) return;
      if (!buf) { effects.delete(e.id); return; }
      var src = ctx.createBufferSource();
      src.buffer = buf;
      src.loop = e.loop;
      src.playbackRate.value = e.pitch > 0 ? e.pitch : 1;
      var gain = ctx.createGain();
      gain.gain.value = clamp01(e.gain * effectsVolume);
      var out = gain;
      if (ctx.createStereoPanner) {
        var pan = ctx.createStereoPanner();
        pan.pan.value = Math.max(-1, Math.min(1, e.pan));
        gain.connect(pan);
        out = pan;
      }
      src.connect(gain);
      out.connect(ctx.destination);
      src.onended = function () { if (e.source === src) effects.delete(e.id); };
      e.gainNode = gain;
      e.startedAt = ctx.currentTime;
      src.start(0, e.offset);
      e.source = src;
    });
  }

  function pauseEffectNow(e) {
    if (e.paused) return;
    e.paused = true;
    if (!e.source) return;
    var src = e.source;
    e.offset = position(e.startedAt, e.offset, src.playbackRate.value, src.buffer.duration, e.loop);
    e.source = null;
    src.onended = null;
    try { src.stop(); } catch (err) { /* already stopped */ }
  }

  function stopEffectNow(e) {
    effects.delete(e.id);
    if (!e.source) return;
    var src = e.source;
    e.source = null;
    src.onended = null;
    try { src.stop(); } catch (err) { /* already stopped */ }
  }

  return {
    // The first gesture: browsers allow sound from here on.
    unlock: function () {
      if (!ctx) {
        var C = window.AudioContext || window.webkitAudioContext;
        if (!C) return;
        ctx = new C();
        musicGain = ctx.createGain();
        musicGain.gain.value = clamp01(musicVolume);
        musicGain.connect(ctx.destination);
        startMusic();
      }
      if (ctx.state === "suspended" && visible) ctx.resume().catch(function () {});
    },
    setPageVisible: function (v) {
      visible = v;
      if (!ctx) return;
      (v ? ctx.resume() : ctx.suspend()).catch(function () {});
    },
    playMusic: function (path, loop) {
      stopMusicSource(false);
      music = path ? { path: path, loop: loop, paused: false, ended: false, source: null, offset: 0 }
                   : null;
      startMusic();
    },
    stopMusic: function () { stopMusicSource(false); music = null; },
    pauseMusic: function () {
      if (!music || music.paused) return;
      stopMusicSource(true);
      music.paused = true;
    },
    resumeMusic: function () {
      if (!music || !music.paused) return;
      music.paused = false;
      startMusic();
    },
    isMusicPlaying: function () { return !!music && !music.paused && !music.ended; },
    setMusicVolume: function (v) {
      musicVolume = v;
      if (musicGain) musicGain.gain.value = clamp01(v);
    },
    playEffect: function (id, path, loop, pitch, pan, gain) {
      if (!ctx || !path) return;  // before the first gesture nothing may sound
      var e = { id: id, path: path, loop: loop, pitch: pitch, pan: pan, gain: gain,
                paused: false, pausedByAll: false, offset: 0, source: null };
      effects.set(id, e);
      startEffect(e);
    },
    pauseEffect: function (id) { var e = effects.get(id); if (e) pauseEffectNow(e); },
    resumeEffect: function (id) {
      var e = effects.get(id);
      if (!e || !e.paused) return;
      e.paused = false;
      e.pausedByAll = false;
      startEffect(e);
    },
    stopEffect: function (id) { var e = effects.get(id); if (e) stopEffectNow(e); },
    pauseAllEffects: function () {
      effects.forEach(function (e) {
        if (e.paused) return;
        pauseEffectNow(e);
        e.pausedByAll = true;
      });
    },
    resumeAllEffects: function () {
      effects.forEach(function (e) {
        if (!e.pausedByAll) return;
        e.paused = false;
        e.pausedByAll = false;
        startEffect(e);
      });
    },
    stopAllEffects: function () { Array.from(effects.values()).forEach(stopEffectNow); },
    setEffectsVolume: function (v) {
      effectsVolume = v;
      effects.forEach(function (e) {
        if (e.gainNode) e.gainNode.gain.value = clamp01(e.gain * v);
      });
    },
  };
})();
