// A static server for a web build folder, as a real static host serves the site (docs/web.md):
// the right types (the program, the manifest, the service worker), gzip for what compresses
// (the page, the program, the asset packages) when the browser asks for it, validators (ETag)
// with `Cache-Control: no-cache`, so a browser or the service worker revalidates and gets 304
// for a file it holds. The folder it serves can be swapped while it runs (a deploy).
//
//   const site = await serveBuild(dir, { gzip: true, port });  site.url ... site.setRoot(other) ...
//   (port 0, the default: any free one)
//   site.requests: every request served, { path, status, bytes } (bytes as sent; a range's
//   answer, 206, has `from` too)
//   const release = site.hold("/packs/book.pack"): requests for that path wait until release()
import { createHash } from "node:crypto";
import { existsSync, readFileSync, statSync } from "node:fs";
import http from "node:http";
import path from "node:path";
import { gzipSync } from "node:zlib";

export const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".webmanifest": "application/manifest+json",
  ".json": "application/json",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".pack": "application/octet-stream",
};
// PNG pictures are compressed already; the packages (PNG, MP3 and particle files) gain 5-10 %.
const compresses = new Set([".html", ".js", ".wasm", ".webmanifest", ".json", ".svg", ".pack"]);

export async function serveBuild(root, { gzip = false, port = 0 } = {}) {
  let folder = path.resolve(root);
  const cache = new Map();  // file -> { mtime, body, gz, etag }
  const requests = [];
  const held = new Map();  // path -> answers waiting for their release
  const load = (file) => {
    const mtime = statSync(file).mtimeMs;
    let entry = cache.get(file);
    if (!entry || entry.mtime !== mtime) {
      const body = readFileSync(file);
      const etag = `"${createHash("sha1").update(body).digest("hex").slice(0, 16)}"`;
      entry = { mtime, body, etag, gz: null };
      cache.set(file, entry);
    }
    return entry;
  };
  const answer = (req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const file = path.join(folder, name.endsWith("/") ? name + "index.html" : name);
    if (!file.startsWith(folder) || !existsSync(file) || !statSync(file).isFile()) {
      requests.push({ path: name, status: 404, bytes: 0 });
      res.writeHead(404).end();
      return;
    }
    const entry = load(file);
    const ext = path.extname(file);
    const headers = {
      "Content-Type": types[ext] ?? "application/octet-stream",
      "Cache-Control": "no-cache",
      ETag: entry.etag,
      Vary: "Accept-Encoding",
    };
    if (req.headers["if-none-match"] === entry.etag) {
      requests.push({ path: name, status: 304, bytes: 0 });
      res.writeHead(304, headers).end();
      return;
    }
    // A range from byte N on (a download resumed) or from N to M (the browser's cache asking for
    // the part it lacks), as static servers answer it: 206 with those bytes, uncompressed. With
    // If-Range, only while the file is still the one named: another gets the whole file.
    const range = /^bytes=(\d+)-(\d*)$/.exec(req.headers.range ?? "");
    const sameFile = !req.headers["if-range"] || req.headers["if-range"] === entry.etag;
    if (range && sameFile && Number(range[1]) < entry.body.length &&
        (range[2] === "" || Number(range[2]) >= Number(range[1]))) {
      const from = Number(range[1]);
      const to = range[2] === "" ? entry.body.length - 1 : Math.min(Number(range[2]), entry.body.length - 1);
      const rest = entry.body.subarray(from, to + 1);
      headers["Content-Range"] = `bytes ${from}-${to}/${entry.body.length}`;
      headers["Content-Length"] = rest.length;
      requests.push({ path: name, status: 206, bytes: rest.length, from });
      res.writeHead(206, headers);
      res.end(req.method === "HEAD" ? undefined : rest);
      return;
    }
    headers["Accept-Ranges"] = "bytes";
    let body = entry.body;
    if (gzip && compresses.has(ext) && /\bgzip\b/.test(req.headers["accept-encoding"] ?? "")) {
      entry.gz ??= gzipSync(entry.body, { level: 9 });
      body = entry.gz;
      headers["Content-Encoding"] = "gzip";
    }
    headers["Content-Length"] = body.length;
    requests.push({ path: name, status: 200, bytes: body.length });
    res.writeHead(200, headers);
    res.end(req.method === "HEAD" ? undefined : body);
  };
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const waiting = held.get(name);
    if (waiting) waiting.push(() => answer(req, res));
    else answer(req, res);
  });
  await new Promise((resolve) => server.listen(port, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    setRoot(dir) {
      folder = path.resolve(dir);
    },
    hold(name) {
      held.set(name, []);
      return () => {
        const waiting = held.get(name) ?? [];
        held.delete(name);
        waiting.forEach((go) => go());
      };
    },
    close() {
      server.closeAllConnections?.();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

// Chromium on PATH (or $CHROMIUM), or "" when there is none.
export async function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  const { execFileSync } = await import("node:child_process");
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch {
      // not on PATH
    }
  }
  return "";
}

// The launch options every browser test uses: the machine has no network, and these keep
// Chromium from reaching for it.
export function launchOptions(executablePath) {
  return {
    executablePath,
    headless: true,
    args: [
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      "--disable-quic",
    ],
  };
}

// What every browser program needs before it can run: the web build (these files of it), Debian's
// chromium and playwright-core. Without one it says why and exits 77, which CTest reports as
// skipped. Resolves to { chromium (playwright's browser type), chromiumPath }.
export async function browserOrSkip(buildDir, files) {
  const skip = (why) => {
    console.log(`SKIPPED: ${why}`);
    process.exit(77);
  };
  for (const f of files)
    if (!existsSync(path.join(buildDir, f))) skip(`no web build (${f} missing in ${buildDir})`);
  const chromiumPath = await findChromium();
  if (!chromiumPath) skip("chromium is not installed (apt-get install chromium)");
  try {
    const { chromium } = await import("playwright-core");
    return { chromium, chromiumPath };
  } catch {
    skip("playwright-core is not installed (npm ci in tests/web)");
  }
}
