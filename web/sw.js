// The service worker of one build of the site (docs/web.md): it keeps every file the game needs
// (the page, the program, every asset package, the manifest and the icons) in a cache named after
// the build's id, and serves those files from that cache only, so the game plays with no network
// and a session always runs one build's files.
//
// - install: every file of the build is fetched (revalidated with the server, so a file the page
//   has just downloaded costs a round trip, not its bytes) and checked against the build's
//   SHA-256 before it is kept; a file of another build (a deploy under way) fails the install,
//   and the browser tries again at a later visit.
// - A new build's worker installs in the background and waits: the page, at its start and before
//   it loads anything of the game, asks a waiting worker to take over ("skip-waiting"), then
//   reloads once it has (controllerchange).
// - activate: the caches of other builds go.
// stamp.py writes the build below: { id, files: [{ url, sha256, bytes }] }, URLs relative to here.
"use strict";

const BUILD = /*BUILD*/null;
const CACHE_PREFIX = "tattoo-studio-";
const CACHE = CACHE_PREFIX + BUILD.id;
const SCOPE = self.registration.scope;
const INDEX = new URL("index.html", SCOPE).href;
const FILES = new Map(BUILD.files.map((f) => [new URL(f.url, SCOPE).href, f]));
const TYPES = {
  html: "text/html; charset=utf-8",
  js: "text/javascript",
  wasm: "application/wasm",
  webmanifest: "application/manifest+json",
  png: "image/png",
  svg: "image/svg+xml",
  pack: "application/octet-stream",
};

function typeOf(url) {
  return TYPES[url.slice(url.lastIndexOf(".") + 1)] || "application/octet-stream";
}

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
}

// One file of this build from the network, refused unless its bytes are the build's.
async function fetchOwn(href, file) {
  const response = await fetch(href, { cache: "no-cache" });
  if (!response.ok) throw new Error(`${file.url}: HTTP ${response.status}`);
  const bytes = await response.arrayBuffer();
  if ((await sha256(bytes)) !== file.sha256) throw new Error(`${file.url}: not this build's file`);
  // The type the program's streaming compile needs, whatever the server said.
  return new Response(bytes, { headers: { "Content-Type": typeOf(file.url) } });
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // What an install of this same build stopped half-way through kept already is not fetched
    // again: it was checked when it was kept.
    await Promise.all(Array.from(FILES, async ([href, file]) => {
      if (await cache.match(href)) return;
      await cache.put(href, await fetchOwn(href, file));
    }));
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(CACHE_PREFIX) && name !== CACHE) await caches.delete(name);
  })());
});

self.addEventListener("message", (event) => {
  const what = event.data && event.data.type;
  if (what === "skip-waiting") self.skipWaiting();
  // Which build this is, for the page's tests: answered on the port sent along.
  if (what === "build" && event.ports[0]) event.ports[0].postMessage(BUILD.id);
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  url.search = "";
  url.hash = "";
  let href = url.href;
  if (request.mode === "navigate" && href === SCOPE) href = INDEX;
  const file = FILES.get(href);
  if (!file) return;  // not a file of the game: the network, as without a worker
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(href);
    if (kept) return kept;
    // Gone from the cache (the browser's storage cleared by hand): this build's file from the
    // network, kept again; another build's is no answer.
    try {
      const response = await fetchOwn(href, file);
      await cache.put(href, response.clone());
      return response;
    } catch (err) {
      return Response.error();
    }
  })());
});
