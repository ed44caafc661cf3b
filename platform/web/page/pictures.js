// The pictures of the asset packages, decoded by the browser as each package lands (docs/web.md,
// Pictures); packages.js hands each landed package's files to Module.tsPictures.decodeAll and
// mounts them once it answers.
"use strict";

// The packages carry every picture as lossless WebP (tools/web/packages.py), which the browser's
// own decoder reads: the program carries no decoder for them. Each package's pictures are
// decoded as it lands, before it is mounted, into the plain form the texture cache reads
// (engine/image/PictureFile.h: "TSPIXELS", width and height, then straight RGBA8 rows), so the
// engine premultiplies them exactly as it does a PNG's pixels. The exact bytes come through
// WebGL: the picture uploaded as a texture with no premultiplication and no colour conversion,
// read back from a framebuffer (a 2D canvas keeps its pixels premultiplied, which loses the
// colour of faint pixels). A worker does it off the main thread where the browser has
// OffscreenCanvas and WebGL in workers; elsewhere the main thread does, on a canvas of its own.
Module.tsPictures = (function () {
  function decoder() {
    var gl = null;
    var tex = null;
    function context(makeCanvas) {
      if (gl) return gl;
      var canvas = makeCanvas();
      gl = canvas && canvas.getContext("webgl", { premultipliedAlpha: false, antialias: false,
                                                  depth: false, stencil: false });
      if (!gl) throw new Error("no WebGL to read the pictures back with");
      tex = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, tex);
      [gl.TEXTURE_MIN_FILTER, gl.TEXTURE_MAG_FILTER].forEach(function (k) {
        gl.texParameteri(gl.TEXTURE_2D, k, gl.NEAREST);
      });
      [gl.TEXTURE_WRAP_S, gl.TEXTURE_WRAP_T].forEach(function (k) {
        gl.texParameteri(gl.TEXTURE_2D, k, gl.CLAMP_TO_EDGE);
      });
      gl.bindFramebuffer(gl.FRAMEBUFFER, gl.createFramebuffer());
      gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
      gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
      gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
      return gl;
    }
    function picture(bytes) {
      var blob = new Blob([bytes], { type: "image/webp" });
      if (typeof createImageBitmap === "function") {
        return createImageBitmap(blob, { premultiplyAlpha: "none", colorSpaceConversion: "none" });
      }
      // Without createImageBitmap (a main thread only): an Image of the bytes.
      var url = URL.createObjectURL(blob);
      var img = new Image();
      img.src = url;
      return img.decode().then(function () { URL.revokeObjectURL(url); return img; },
                               function (err) { URL.revokeObjectURL(url); throw err; });
    }
    // The decoded-picture file of one WebP: header, then the rows top to bottom (the texture's
    // first row is the framebuffer's row 0, the first readPixels gives).
    function decode(bytes, makeCanvas) {
      return picture(bytes).then(function (image) {
        var w = image.width, h = image.height;
        var g = context(makeCanvas);
        if (w > g.getParameter(g.MAX_TEXTURE_SIZE) || h > g.getParameter(g.MAX_TEXTURE_SIZE))
          throw new Error(w + " x " + h + " pixels, more than WebGL here takes");
        g.texImage2D(g.TEXTURE_2D, 0, g.RGBA, g.RGBA, g.UNSIGNED_BYTE, image);
        if (image.close) image.close();
        g.framebufferTexture2D(g.FRAMEBUFFER, g.COLOR_ATTACHMENT0, g.TEXTURE_2D, tex, 0);
        if (g.checkFramebufferStatus(g.FRAMEBUFFER) !== g.FRAMEBUFFER_COMPLETE)
          throw new Error("the picture cannot be read back");
        var out = new Uint8Array(16 + w * h * 4);
        var header = new DataView(out.buffer);
        "TSPIXELS".split("").forEach(function (c, i) { out[i] = c.charCodeAt(0); });
        header.setUint32(8, w, true);
        header.setUint32(12, h, true);
        g.readPixels(0, 0, w, h, g.RGBA, g.UNSIGNED_BYTE, out.subarray(16));
        // Drops the texture's storage until the next picture.
        g.texImage2D(g.TEXTURE_2D, 0, g.RGBA, 1, 1, 0, g.RGBA, g.UNSIGNED_BYTE, null);
        return out;
      });
    }
    // The context made ahead of the first picture; one that cannot be made fails that picture.
    decode.warm = function (makeCanvas) {
      try { context(makeCanvas); } catch (err) { /* said with the first picture */ }
    };
    return decode;
  }

  var kNoWebgl = "no WebGL to read the pictures back with";
  var onPage = null;  // the main thread's decoder, made the first time the worker cannot help
  function decodeHere(bytes) {
    if (!onPage) onPage = decoder();
    return onPage(bytes, function () { return document.createElement("canvas"); });
  }

  // The workers: the same decoder, its source given as a Blob (no file of its own to deploy).
  // A few of them, so that a package's pictures decode side by side on a phone's cores; each
  // makes its WebGL context as it starts, while the program downloads, not at the first picture.
  var workers = [];
  var waiting = new Map();
  var nextId = 1;
  function giveUpWorkers() {
    // No WebGL in workers here (said at the first picture): from now on the main thread
    // decodes, the pictures sent to the workers first.
    workers.forEach(function (w) { w.worker.terminate(); });
    workers = [];
    waiting.forEach(function (v) { decodeHere(v.bytes).then(v.resolve, v.reject); });
    waiting.clear();
  }
  try {
    if (typeof OffscreenCanvas === "function" && typeof createImageBitmap === "function") {
      var source = "var decode = (" + decoder.toString() + ")();\n" +
        "function canvas() { return new OffscreenCanvas(1, 1); }\n" +
        "decode.warm(canvas);\n" +
        "self.onmessage = function (e) {\n" +
        "  decode(e.data.bytes, canvas).then(\n" +
        "    function (out) { self.postMessage({ id: e.data.id, out: out }, [out.buffer]); },\n" +
        "    function (err) { self.postMessage({ id: e.data.id, error: String(err) }); });\n" +
        "};\n";
      var url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
      var count = Math.max(1, Math.min(3, (navigator.hardwareConcurrency || 2) - 1));
      for (var i = 0; i < count; ++i) {
        var w = { worker: new Worker(url), pictures: 0 };
        w.worker.onmessage = (function (w) {
          return function (e) {
            var job = waiting.get(e.data.id);
            if (!job) return;
            waiting.delete(e.data.id);
            w.pictures -= 1;
            if (e.data.out) return job.resolve(e.data.out);
            if (e.data.error.indexOf(kNoWebgl) < 0) return job.reject(e.data.error);
            waiting.set(e.data.id, job);
            giveUpWorkers();
          };
        })(w);
        workers.push(w);
      }
      URL.revokeObjectURL(url);
    }
  } catch (err) {
    giveUpWorkers();  // a page whose policy refuses Blob workers: the main thread decodes
  }

  function isWebp(b) {
    return b.byteLength >= 12 && b[0] === 0x52 && b[1] === 0x49 && b[2] === 0x46 &&
           b[3] === 0x46 && b[8] === 0x57 && b[9] === 0x45 && b[10] === 0x42 && b[11] === 0x50;
  }
  function decode(bytes) {
    if (!workers.length) return decodeHere(bytes);
    var least = workers.reduce(function (a, b) { return b.pictures < a.pictures ? b : a; });
    least.pictures += 1;
    return new Promise(function (resolve, reject) {
      var id = nextId++;
      waiting.set(id, { bytes: bytes, resolve: resolve, reject: reject });
      least.worker.postMessage({ id: id, bytes: bytes.slice() });
    });
  }

  var said = false;
  return {
    // Where the pictures are decoded: "worker" or "page" (the main thread).
    where: function () { return workers.length ? "worker" : "page"; },
    // A package's files ({ name: bytes }) with every WebP decoded; one the browser cannot decode
    // is left out (the engine says which picture it misses) and said once a page.
    decodeAll: function (files) {
      var out = new Map();
      return Promise.all(files.map(function (f) {
        if (!isWebp(f[1])) return out.set(f[0], f[1]);
        return decode(f[1]).then(function (d) { out.set(f[0], d); }, function (err) {
          if (!said) {
            said = true;
            Module.tsSay("pictures: the browser cannot decode " + f[0] + " (" + err +
                         "); the game goes on without it");
          }
        });
      })).then(function () { return out; });
    },
  };
})();
