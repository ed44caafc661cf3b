// Photos kept by an earlier visit, planted straight into the page's IndexedDB (the writable
// folder's database, in the layout the page reads back at its start: one record per path with
// its time, mode and bytes), for the tests and benchmarks that need a gallery of hundreds.
import { deflateSync } from "node:zlib";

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
