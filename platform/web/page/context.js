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
