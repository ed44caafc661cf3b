// Serves a web build on this machine as a real static host serves the site (tests/web/server.mjs):
// gzip for what compresses when the browser asks for it, validators, the right types. So what a
// developer measures in the browser is what a family's download is.
//   node tools/web/serve.mjs [DIR] [PORT]    (defaults: build/web, 8080)
import { serveBuild } from "../../tests/web/server.mjs";

const [dir = "build/web", port = "8080"] = process.argv.slice(2);
const site = await serveBuild(dir, { gzip: true, port: Number(port) });
console.log(`Tattoo Studio: ${site.url}  (gzip-compressed; Ctrl-C stops the server)`);
