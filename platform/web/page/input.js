// Input: the canvas's pointers, the back key, the page's visibility and the platform's back.
// One of the page's scripts (start.js says how they fit together).
"use strict";

// ---- Input -----------------------------------------------------------------------------------

function tsAttachInput() {
  var canvas = Module.canvas;
  // The pointers that are down, each with where it was last in frame pixels. Every one goes to
  // the engine, which follows one at a time (a resting finger gives way to a new one).
  var fingers = new Map();
  // In the game's frame, whatever the canvas's backing store (context.js, tsBackingStore): a
  // finger lands on the same spot of the picture at every pixel ratio.
  function at(e) {
    var r = canvas.getBoundingClientRect();
    var p = [(e.clientX - r.left) * Module.tsFrame.width / r.width,
             (e.clientY - r.top) * Module.tsFrame.height / r.height];
    fingers.set(e.pointerId, p);
    return p;
  }
  // The fingers that are down are cancelled where they were: from now on the game hears nothing
  // of them, not even their end (a lost WebGL context).
  Module.tsLiftFinger = function () {
    var down = Array.from(fingers);
    fingers.clear();
    down.forEach(function (f) { Module._ts_web_pointer(3, f[0], f[1][0], f[1][1]); });
  };
  canvas.addEventListener("pointerdown", function (e) {
    Module.tsAudio.unlock();
    tsHistory.hold();
    if (fingers.has(e.pointerId) || (e.pointerType === "mouse" && e.button !== 0)) return;
    try { canvas.setPointerCapture(e.pointerId); } catch (err) { /* a finished pointer */ }
    var p = at(e);
    // The canvas's size on the glass, measured at each landing (the page may have turned or
    // been resized since): 96 CSS pixels are an inch.
    var box = canvas.getBoundingClientRect();
    Module._ts_web_screen_mm(box.width * 25.4 / 96, box.height * 25.4 / 96);
    Module._ts_web_pointer(0, e.pointerId, p[0], p[1]);
    e.preventDefault();
  });
  canvas.addEventListener("pointermove", function (e) {
    if (!fingers.has(e.pointerId)) return;
    var p = at(e);
    Module._ts_web_pointer(1, e.pointerId, p[0], p[1]);
    e.preventDefault();
  });
  function lift(phase) {
    return function (e) {
      if (!fingers.has(e.pointerId)) return;
      var p = at(e);
      fingers.delete(e.pointerId);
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
    tsHistory.hold();
    if (!isBack(e)) return;
    e.preventDefault();
    if (!e.repeat) Module._ts_web_back_key(1);
  });
  window.addEventListener("keyup", function (e) {
    if (!isBack(e)) return;
    e.preventDefault();
    Module._ts_web_back_key(0);
  });
  // The game runs while the page shows and the turn-me picture does not: a phone held upright
  // pauses it (music and all) as the background does, until it is turned on its side.
  var turnMe = null;
  try {
    turnMe = window.matchMedia(Module.turnMeQuery);
  } catch (err) { /* no media queries: never upright */ }
  var running = true;
  function follow() {
    var run = document.visibilityState === "visible" && !(turnMe && turnMe.matches);
    if (run === running) return;
    running = run;
    Module._ts_web_visibility(run ? 1 : 0);
  }
  document.addEventListener("visibilitychange", follow);
  if (turnMe) {
    if (turnMe.addEventListener) turnMe.addEventListener("change", follow);
    else if (turnMe.addListener) turnMe.addListener(follow);
  }
  follow();
}

// ---- The platform's back ---------------------------------------------------------------------
//
// The browser's back button, Android's back gesture and an installed app's back would close the
// page, and the tattoo in progress with it. The page holds one history entry of its own, pushed
// at a tap or key (browsers skip entries a page pushed with no gesture), and a back that takes
// it away (popstate) is the game's back key: the leave popup in a play area and the dress-up,
// one step back elsewhere. The entry is pushed again at once. On the title, whose back key ends
// the application, the page goes on back to what was before it, as the platform's back does
// everywhere else.
var tsHistory = (function () {
  var holding = false;
  function hold() {
    if (holding) return;
    try {
      history.pushState({ tattooStudio: true }, "");
      holding = true;
    } catch (err) {
      // a sandboxed frame: the platform's back stays the browser's
    }
  }
  window.addEventListener("popstate", function () {
    if (!holding) return;
    holding = false;
    if (Module._ts_web_history_back()) {
      hold();
    } else {
      history.back();  // to the page before the game; an installed app with none closes at the next
    }
  });
  return { hold: hold };
})();
