// Photos kept by an earlier visit, planted straight into the page's IndexedDB (the writable
// folder's database, in the layout the page reads back at its start: one record per path with
// its time, mode and bytes), for the tests and benchmarks that need a gallery of hundreds; and
// a photo's pixels as the native build decodes it, which the page's decode is held against.
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { deflateSync } from "node:zlib";

const here = path.dirname(fileURLToPath(import.meta.url));

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, "latin1");
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

// An RGB PNG of width x height whose pixel (x, y) is rgb(x, y) ([r, g, b]).
export function encodePng(width, height, rgb) {
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0, o = 0; y < height; ++y) {
    raw[o++] = 0;  // no filter
    for (let x = 0; x < width; ++x) {
      const [r, g, b] = rgb(x, y);
      raw[o++] = r; raw[o++] = g; raw[o++] = b;
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // bits per sample
  header[9] = 2;  // RGB
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header),
                        chunk("IDAT", deflateSync(raw, { level: 6 })), chunk("IEND", Buffer.alloc(0))]);
}

// The colour photo n is planted in by solidPhotos: every number its own.
export const colourOf = (n) => [(n * 37) % 256, (n * 91 + 40) % 256, (n * 13 + 90) % 256];

// Photo n of one colour (colourOf(n)), small, with its thumbnail: [name, bytes] pairs.
export function solidPhotos(count, width = 64, height = 48) {
  const files = [];
  for (let n = 1; n <= count; ++n) {
    const c = colourOf(n);
    const name = `photo-${String(n).padStart(6, "0")}`;
    files.push([`${name}.png`, encodePng(width, height, () => c)]);
    files.push([`${name}-thumb.png`, encodePng(width / 4, height / 4, () => c)]);
  }
  return files;
}

// A photo as big as the game's (1024 x 768, and about as many bytes as one of a tattoo: a
// picture with detail does not compress to nothing) and its thumbnail.
export function lifeSizePhoto() {
  let seed = 1;
  const noise = () => (seed = (seed * 1103515245 + 12345) & 0x7fffffff) >>> 28;
  const detail = (x, y, k) => (((x * 7 + y * 13) % k) === 0 ? noise() * 16 : 0);
  const photo = encodePng(1024, 768, (x, y) =>
    [(x >> 2) & 255, (y >> 2) & 255, (128 + detail(x, y, 131)) & 255]);
  const thumb = encodePng(256, 192, (x, y) => [x >> 2, y >> 2, (128 + detail(x, y, 53)) & 255]);
  return { photo, thumb };
}

// Plants the files ([name, bytes] in the gallery folder) into the page's storage; `same` names
// files that all take the bytes of `shared` (a thousand photos without a thousand copies sent
// into the page). The page is to be reloaded after: its start reads them.
export async function plantPhotos(page, files, same = null) {
  const sent = files.map(([n, b]) => [n, Buffer.from(b).toString("base64")]);
  const shared = same ? { names: same.names, photo: same.photo.toString("base64"),
                          thumb: same.thumb.toString("base64") } : null;
  await page.evaluate(async ({ sent, shared }) => {
    const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const db = await new Promise((resolve, reject) => {
      const r = indexedDB.open("/save");
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    const tx = db.transaction(["FILE_DATA"], "readwrite");
    const files = tx.objectStore("FILE_DATA");
    const now = new Date();
    files.put({ timestamp: now, mode: 16895 }, "/save/gallery");
    for (const [name, b64] of sent)
      files.put({ timestamp: now, mode: 33206, contents: bytes(b64) }, `/save/gallery/${name}`);
    if (shared) {
      const photo = bytes(shared.photo), thumb = bytes(shared.thumb);
      for (const name of shared.names) {
        const contents = (/-thumb\.png$/.test(name) ? thumb : photo).slice();
        files.put({ timestamp: now, mode: 33206, contents }, `/save/gallery/${name}`);
      }
    }
    await new Promise((resolve, reject) => {
      tx.oncomplete = resolve;
      tx.onabort = () => reject(tx.error);
    });
    db.close();
  }, { sent, shared });
}

// A picture's pixels as the texture cache uploads them (premultiplied), the way both sides give
// them: the width and the height as 32-bit little-endian numbers, then the rows. Its SHA-256.
export function digestOf(uploaded) {
  return createHash("sha256").update(uploaded).digest("hex");
}

// The native build's decode of picture files, as its texture cache uploads them: the headless
// program's `pixels` command (docs/automation.md), `program` or build/dev's, one run for them all.
// Null where there is no native program; else a Map from each file to { width, height, digest }
// or { error }.
export function nativeDigests(files, program) {
  const native = program || path.resolve(here, "../../build/dev/bin/tattoo-studio");
  if (!existsSync(native)) return null;
  const folder = mkdtempSync(path.join(tmpdir(), "ts-native-pixels-"));
  try {
    // Copied under names of one word each: the command's paths end at a space.
    const ins = files.map((f, i) => path.join(folder, `picture-${i}.png`));
    files.forEach((f, i) => copyFileSync(f, ins[i]));
    const outs = files.map((_, i) => path.join(folder, `pixels-${i}`));
    const script = files.map((f, i) => `pixels ${ins[i]} ${outs[i]}`).join("\n") + "\nquit\n";
    const run = spawnSync(native, ["--headless", "--writable", path.join(folder, "w"), "--script", "-"],
                          { input: script, encoding: "utf8", timeout: 300000, maxBuffer: 1 << 24 });
    const answers = (run.stdout || "").split("\n");
    const out = new Map();
    files.forEach((f, i) => {
      const m = /^ok (\d+) (\d+)$/.exec(answers[i] || "");
      out.set(f, m ? { width: Number(m[1]), height: Number(m[2]), digest: digestOf(readFileSync(outs[i])) }
                   : { error: `${native}: ${answers[i] || run.stderr || run.error}` });
    });
    return out;
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// The same for one file's bytes.
export function nativePixels(bytes, program) {
  const folder = mkdtempSync(path.join(tmpdir(), "ts-native-file-"));
  try {
    const file = path.join(folder, "picture.png");
    writeFileSync(file, bytes);
    const digests = nativeDigests([file], program);
    return digests && digests.get(file);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
