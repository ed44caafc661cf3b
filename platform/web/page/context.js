// The canvas's WebGL context: made early, lost and restored, and a browser that cannot draw.
// One of the page's scripts (start.js says how they fit together).
"use strict";

// No WebGL (or no renderer on it): the page's #nogl message says so in words for the grown-up,
// in place of a bare loading bar.
Module.tsCannotDraw = function (why) {
  var message = document.getElementById("nogl");
  if (message) message.hidden = false;
  Module.tsFatal(why);
};

// ---- The canvas's backing store
//
// The canvas is shown as the largest 4:3 box that fits the window (index.html's style); its
// backing store is that box in device pixels, so a phone's or a tablet's screen gets a picture
// drawn at its own resolution rather than the design's 1024 x 768 scaled up. Two bounds:
// - never below the design frame: the pictures are made for it, and the browser's scaling of
//   the canvas down is smoother than drawing them smaller than they are (WebGL 1 has no mipmaps
//   for them);
// - never above twice it on each axis, 2048 x 1536: the pictures hold no more detail than that
//   (only the edges of what is turned or scaled gain), and each buffer of that size is 12.6 MB,
//   of which a WebGL canvas holds two or three (the picture shown, the one drawn, depth and
//   stencil): near 40 MB, where a phone's browser starts losing contexts; a tablet at 2x with
//   the whole screen for the game (2732 x 2048 and more) would need 22 MB a buffer.
// The width is a multiple of 4, so the height is exactly 3/4 of it. The size follows the window
// (a resize, a turn, the keyboard's zoom) and the pixel ratio (the page moved to another
// screen); once the game draws, the host is told (ts_web_canvas_resized), which draws the last
// frame again into the emptied canvas. Sized here, before the context below is made, so the
// host's renderer starts at the right size.
Module.tsFrame = { width: 1024, height: 768 };  // WebHost.cpp: kFrameWidth, kFrameHeight
Module.tsBackingStore = (function () {
  var kMost = 2;  // times the design frame, per axis
  var hostDraws = false;
  var canvas = Module.canvas;
  function wanted() {
    var box = canvas.getBoundingClientRect();
    var ratio = window.devicePixelRatio || 1;
    var width = Math.round(box.width * ratio / 4) * 4;
    var least = Module.tsFrame.width, most = Module.tsFrame.width * kMost;
    if (!(width >= least)) width = least;  // NaN and an empty box too
    if (width > most) width = most;
    return [width, width * 3 / 4];
  }
  function fit() {
    var size = wanted();
    if (canvas.width === size[0] && canvas.height === size[1]) return;
    canvas.width = size[0];
    canvas.height = size[1];
    if (hostDraws) Module._ts_web_canvas_resized(size[0], size[1]);
  }
  // A change of pixel ratio with no resize (a window dragged onto another screen) is seen
  // through a media query of the present ratio, asked again after each change.
  function watchRatio() {
    if (!window.matchMedia) return;
    var query = window.matchMedia("(resolution: " + (window.devicePixelRatio || 1) + "dppx)");
    var changed = function () {
      if (query.removeEventListener) query.removeEventListener("change", changed);
      else if (query.removeListener) query.removeListener(changed);
      fit();
      watchRatio();
    };
    if (query.addEventListener) query.addEventListener("change", changed);
    else if (query.addListener) query.addListener(changed);
  }
  fit();
  window.addEventListener("resize", fit);
  watchRatio();
  return {
    // The host's runtime is up (start.js): from now on it hears of every new size.
    tellHost: function () {
      hostDraws = true;
      fit();
    },
  };
})();

// The canvas's WebGL context, made now, while the program downloads: making it and enabling its
// extensions (as Emscripten does when the host asks for it) takes some 45 ms of the first frame
// otherwise. The canvas answers the host's own request later with this context, so these are the
// attributes the host asks for (WebHost.cpp: makeCanvasContext, which checks them): opaque,
// depth and stencil as the game's GL view asks (24 and 8 bits), no antialiasing.
Module.tsCanvasAttributes = { alpha: false, depth: true, stencil: true, antialias: false,
                              premultipliedAlpha: true, preserveDrawingBuffer: false,
                              powerPreference: "default", failIfMajorPerformanceCaveat: false };
(function () {
  var gl = null;
  try {
    gl = Module.canvas.getContext("webgl", Module.tsCanvasAttributes);
  } catch (err) {
    return;  // the host finds out, and says so
  }
  if (!gl) return;
  (gl.getSupportedExtensions() || []).forEach(function (name) {
    if (name.indexOf("lose_context") < 0 && name.indexOf("debug") < 0) gl.getExtension(name);
  });
})();

// ---- A lost WebGL context --------------------------------------------------------------------
//
// The browser may take the canvas's context away (the GPU reset, a phone short of memory, other
// pages holding too many contexts) and give it back later. At the loss the default is prevented
// (or the browser never gives it back), the finger that was down is lifted and the host stops
// the game where it is (WebHost.cpp: ts_web_context_lost); at the restore it makes its renderer
// again and the game goes on (ts_web_context_restored).
function tsWatchContext() {
  var canvas = Module.canvas;
  canvas.addEventListener("webglcontextlost", function (e) {
    e.preventDefault();
    Module.tsContextLostSaid();
    Module.tsLiftFinger();
    Module._ts_web_context_lost();
    tsForgetGlObjects();
  });
  canvas.addEventListener("webglcontextrestored", function () {
    tsLostSaid = false;
    Module._ts_web_context_restored();
  });
}

// Said once a loss, whether the page or the host (a context lost while the page loaded) sees it.
var tsLostSaid = false;
Module.tsContextLostSaid = function () {
  if (tsLostSaid) return;
  tsLostSaid = true;
  Module.tsSay("drawing: the browser took the game's WebGL context away; the game waits where " +
               "it is until it is back");
};

// Emscripten's GL layer (3.1.6) keeps every GL object in its tables by name and keeps them when
// the context is lost: once the host has let go of its renderer, the lost context's objects are
// dropped, so that no name the engine forgot keeps its object alive, and a stray call with one
// reaches nothing instead of warning of an object from another context. The new context's names
// never reuse the old ones (the layer counts names up).
function tsForgetGlObjects() {
  if (typeof GL !== "object") return;
  ["buffers", "programs", "framebuffers", "renderbuffers", "textures", "shaders", "vaos",
   "queries"].forEach(function (table) {
    if (Array.isArray(GL[table])) GL[table].fill(null);
  });
}
