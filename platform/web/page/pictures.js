// The pictures of the asset packages, decoded by the browser as each package lands (docs/web.md,
// Pictures); packages.js hands each landed package's files to Module.tsPictures.decodeAll and
// mounts them once it answers.
"use strict";

// The packages carry every picture as lossless WebP (tools/web/packages.py), which the browser's
// own decoder reads: the program carries no decoder for them. Each package's pictures are
// decoded as it lands, before it is mounted, into the plain form the texture cache reads
// (engine/image/PictureFile.h: "TSPIXELS", width and height, then straight RGBA8 rows), which the
// engine premultiplies as it does a PNG's pixels. What it uploads must be the PNG's to the last
// bit. A 2D canvas is the quick way to the pixels, but it keeps them premultiplied and gives them
// back divided again: exact once the engine premultiplies them only where the browser
// premultiplies with the same rounding (round(c * a / 255)). So the first picture a decoder
// reads is a probe, every alpha under assorted colours, held against that rounding; where it
// differs the pixels come through WebGL instead, exact everywhere but slower (the picture
// uploaded as a texture with no premultiplication and no colour conversion, read back from a
// framebuffer). A worker does it off the main thread where the browser has OffscreenCanvas;
// elsewhere the main thread does, on canvases of its own.
Module.tsPictures = (function () {
  function decoder() {
    // The probe: 256 x 16, pixel (x, y) of alpha x (tools: cwebp -lossless -exact of it).
    var kProbe = "UklGRkYAAABXRUJQVlA4TDoAAAAv/8ADEAmASNoffYGI/qe+AAjiwP+zgYj+pw7CbKMJjGT+nPc8gUC" +
                 "KUxhggUCS1H6jT8AE4O76lfsL";
    function probePixel(x, y) {
      return [(y * 17 + x * 29) & 255, (y * 43 + x * 13) & 255, (y * 71 + x * 5 + 128) & 255, x];
    }
    // As the engine premultiplies (engine/render/Texture2D.cpp: premultiplyAlpha).
    function premultiplied(c, a) {
      var t = c * a + 128;
      return (t + (t >> 8)) >> 8;
    }

    var gl = null;
    var tex = null;
    function context(makeCanvas) {
      if (gl) return gl;
      var glCanvas = makeCanvas();
      gl = glCanvas && glCanvas.getContext("webgl", { premultipliedAlpha: false, antialias: false,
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
      // The packages' WebP, or a PNG the game wrote (decodePng, below).
      var png = bytes.byteLength >= 8 && bytes[0] === 0x89 && bytes[1] === 0x50;
      var blob = new Blob([bytes], { type: png ? "image/png" : "image/webp" });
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
    function file(w, h) {
      var out = new Uint8Array(16 + w * h * 4);
      "TSPIXELS".split("").forEach(function (c, i) { out[i] = c.charCodeAt(0); });
      var header = new DataView(out.buffer);
      header.setUint32(8, w, true);
      header.setUint32(12, h, true);
      return out;
    }
    function through2d(image, makeCanvas) {
      var w = image.width, h = image.height;
      var canvas = makeCanvas();
      canvas.width = w;
      canvas.height = h;
      var c = canvas.getContext("2d", { willReadFrequently: true });
      if (!c) throw new Error("no 2D canvas to read the pictures back with");
      c.globalCompositeOperation = "copy";
      c.drawImage(image, 0, 0);
      var out = file(w, h);
      out.set(c.getImageData(0, 0, w, h).data, 16);
      return out;
    }
    // The rows top to bottom: the texture's first row is the framebuffer's row 0, the first
    // readPixels gives.
    function throughWebgl(image, makeCanvas) {
      var w = image.width, h = image.height;
      var g = context(makeCanvas);
      if (w > g.getParameter(g.MAX_TEXTURE_SIZE) || h > g.getParameter(g.MAX_TEXTURE_SIZE))
        throw new Error(w + " x " + h + " pixels, more than WebGL here takes");
      g.texImage2D(g.TEXTURE_2D, 0, g.RGBA, g.RGBA, g.UNSIGNED_BYTE, image);
      g.framebufferTexture2D(g.FRAMEBUFFER, g.COLOR_ATTACHMENT0, g.TEXTURE_2D, tex, 0);
      if (g.checkFramebufferStatus(g.FRAMEBUFFER) !== g.FRAMEBUFFER_COMPLETE)
        throw new Error("the picture cannot be read back");
      var out = file(w, h);
      g.readPixels(0, 0, w, h, g.RGBA, g.UNSIGNED_BYTE, out.subarray(16));
      // Drops the texture's storage until the next picture.
      g.texImage2D(g.TEXTURE_2D, 0, g.RGBA, 1, 1, 0, g.RGBA, g.UNSIGNED_BYTE, null);
      return out;
    }
    // "2d" where the 2D canvas gives the probe's premultiplied pixels exactly, else "webgl".
    function probe(makeCanvas) {
      var bytes = Uint8Array.from(atob(kProbe), function (c) { return c.charCodeAt(0); });
      return picture(bytes).then(function (image) {
        var px = through2d(image, makeCanvas).subarray(16);
        if (image.close) image.close();
        for (var y = 0; y < 16; ++y) {
          for (var x = 0; x < 256; ++x) {
            var want = probePixel(x, y), at = (y * 256 + x) * 4;
            if (px[at + 3] !== x) return "webgl";
            for (var k = 0; k < 3; ++k)
              if (premultiplied(px[at + k], x) !== premultiplied(want[k], x)) return "webgl";
          }
        }
        return "2d";
      }).catch(function () { return "webgl"; });
    }

    var way = null;  // the probe's answer, a promise
    // The decoded-picture file of one WebP, and the way it was read back.
    function decode(bytes, makeCanvas) {
      if (!way) way = probe(makeCanvas);
      return way.then(function (how) {
        return picture(bytes).then(function (image) {
          try {
            return { out: (how === "2d" ? through2d : throughWebgl)(image, makeCanvas), way: how };
          } finally {
            if (image.close) image.close();
          }
        });
      });
    }
    return decode;
  }

  var kNoWebgl = "no WebGL to read the pictures back with";
  var onPage = null;  // the main thread's decoder, made the first time the workers cannot help
  var lastWay = null;  // where and how the last picture was decoded, for where()
  function decodeHere(bytes) {
    if (!onPage) onPage = decoder();
    return onPage(bytes, function () { return document.createElement("canvas"); })
      .then(function (r) { lastWay = "page " + r.way; return r.out; });
  }

  // The workers: the same decoder, its source given as a Blob (no file of its own to deploy).
  // A few of them, so that a package's pictures decode side by side on a phone's cores.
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
        "self.onmessage = function (e) {\n" +
        "  decode(e.data.bytes, canvas).then(\n" +
        "    function (r) {\n" +
        "      self.postMessage({ id: e.data.id, out: r.out, way: r.way }, [r.out.buffer]);\n" +
        "    },\n" +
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
            if (e.data.out) {
              lastWay = "worker " + e.data.way;
              job.resolve(e.data.out);
            } else if (e.data.error.indexOf(kNoWebgl) < 0) {
              job.reject(e.data.error);
            } else {
              waiting.set(e.data.id, job);
              giveUpWorkers();
            }
            dispatch();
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
  // The pictures not yet given to a worker. Each worker holds two at most, so that a package a
  // waiting screen needs goes ahead of those that landed before it (its rank is lower).
  var queued = [];
  var kPerWorker = 2;
  function dispatch() {
    while (queued.length && workers.length) {
      var free = workers.filter(function (w) { return w.pictures < kPerWorker; });
      if (!free.length) return;
      var best = 0;
      for (var i = 1; i < queued.length; ++i)
        if (queued[i].rank() < queued[best].rank()) best = i;
      var job = queued.splice(best, 1)[0];
      var w = free.reduce(function (a, b) { return b.pictures < a.pictures ? b : a; });
      w.pictures += 1;
      var id = nextId++;
      waiting.set(id, job);
      w.worker.postMessage({ id: id, bytes: job.bytes.slice() });
    }
    // The workers gave up: the main thread takes what they had not started.
    if (!workers.length) {
      queued.forEach(function (v) { decodeHere(v.bytes).then(v.resolve, v.reject); });
      queued = [];
    }
  }
  function decode(bytes, rank) {
    if (!workers.length) return decodeHere(bytes);
    return new Promise(function (resolve, reject) {
      queued.push({ bytes: bytes, rank: rank, resolve: resolve, reject: reject });
      dispatch();
    });
  }

  // The photos' turn comes before every package's: a child is looking at their empty frames.
  function photoRank() { return -2; }

  var said = false;
  return {
    // A PNG of the writable folder (a photo, its thumbnail) in the same decoded-picture form, by
    // the same decoder and read-back as the packages' pictures, so its pixels are those the
    // engine's own decoder gives natively; rejects where the browser cannot decode it.
    decodePng: function (bytes) { return decode(bytes, photoRank); },
    // Where the last picture was decoded, "worker" or "page" (the main thread), and how it was
    // read back, "2d" or "webgl": "worker 2d".
    where: function () { return lastWay; },
    // Whether a file's bytes are a picture this decodes (a WebP).
    isPicture: isWebp,
    // A package's files ({ name: bytes }) with every WebP decoded; one the browser cannot decode
    // is left out (the engine says which picture it misses) and said once a page. rank(): the
    // package's place when a worker is free, the lowest first.
    decodeAll: function (files, rank) {
      var out = new Map();
      return Promise.all(files.map(function (f) {
        if (!isWebp(f[1])) return out.set(f[0], f[1]);
        return decode(f[1], rank).then(function (d) { out.set(f[0], d); }, function (err) {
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
