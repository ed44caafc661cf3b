// Sound: the Web Audio state behind WebAudioBackend (platform/web/WebAudioBackend.h).
// One of the page's scripts (start.js says how they fit together).
"use strict";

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
  var silent = false;       // no sound can be made: the engine's recording backend stands in

  function audioContextClass() {
    try {
      return window.AudioContext || window.webkitAudioContext || null;
    } catch (err) {
      return null;
    }
  }

  function clamp01(v) { return Math.max(0, Math.min(1, v)); }

  // Every sound goes out through one stage, so overlapping sounds never clip: the browser's
  // compressor set hard and fast as a limiter just under full scale (its automatic makeup gain,
  // which every browser derives from the curve the same way, taken back off so quiet sounds keep
  // their level, as on the desktop), then a ceiling curve that no sample passes (-1 dBFS), which
  // catches what the compressor's attack lets through.
  var LIMIT_DB = -2, LIMIT_RATIO = 20, KNEE = 0.8, CEILING = 0.888;
  function outputStage() {
    var limiter = ctx.createDynamicsCompressor();
    limiter.threshold.value = LIMIT_DB;
    limiter.knee.value = 0;
    limiter.ratio.value = LIMIT_RATIO;
    limiter.attack.value = 0.002;
    limiter.release.value = 0.1;
    var fullRangeDb = LIMIT_DB - LIMIT_DB / LIMIT_RATIO;  // the curve's output for a full-scale input
    var unmakeup = ctx.createGain();
    unmakeup.gain.value = Math.pow(Math.pow(10, fullRangeDb / 20), 0.6);
    var ceiling = ctx.createWaveShaper();
    var n = 2049, curve = new Float32Array(n), room = CEILING - KNEE;
    for (var i = 0; i < n; i++) {
      var x = i / (n - 1) * 2 - 1, a = Math.abs(x);
      var y = a <= KNEE ? a : KNEE + room * Math.tanh((a - KNEE) / room);
      curve[i] = x < 0 ? -y : y;
    }
    ceiling.curve = curve;
    limiter.connect(unmakeup);
    unmakeup.connect(ceiling);
    ceiling.connect(ctx.destination);
    return limiter;
  }
  var output = null;

  function buffer(path) {
    if (!buffers.has(path)) {
      var p;
      try {
        var bytes = FS.readFile(path);
        p = ctx.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength))
          .catch(function () { return null; });
      } catch (err) {
        // Not there (yet): its asset package may still be on its way, so it is not remembered.
        return Promise.resolve(null);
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
      out.connect(output);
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
    // Whether the browser offers Web Audio at all.
    available: function () { return !!audioContextClass(); },
    // The browser cannot play sound: says so once, and the engine's recording backend stands in
    // for this one, so the game plays silent and goes on as with sound.
    goSilent: function (why) {
      if (silent) return;
      silent = true;
      Module.tsSay("sound: the browser cannot play sound (" + why + "); the game plays silent");
      Module._ts_web_audio_unavailable();
    },
    // The first gesture: browsers allow sound from here on. Never throws: it runs ahead of the
    // game's own handling of a tap or key.
    unlock: function () {
      if (silent) return;
      try {
        if (!ctx) {
          var C = audioContextClass();
          if (!C) return Module.tsAudio.goSilent("no Web Audio");
          ctx = new C();
          output = outputStage();
          musicGain = ctx.createGain();
          musicGain.gain.value = clamp01(musicVolume);
          musicGain.connect(output);
          startMusic();
        }
        if (ctx.state === "suspended" && visible) ctx.resume().catch(function () {});
      } catch (err) {
        try {
          if (ctx) ctx.close().catch(function () {});
        } catch (e) {
          // a context made half-way may not close
        }
        ctx = null;
        musicGain = null;
        output = null;
        Module.tsAudio.goSilent((err && (err.name || err.message)) || String(err));
      }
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
