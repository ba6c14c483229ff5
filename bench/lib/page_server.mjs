// A loopback server of the built page for Chromium in app mode: every path
// that is not a file of the build folder gets index.html (the page routes
// itself), and index.html gets a snippet of the caller's placed right after
// <head>, before the page's own scripts.
import { readFileSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize } from "node:path";

import { contentTypeOf } from "./content_types.mjs";

/**
 * Starts serving `dist` on 127.0.0.1 at a free port.
 *   headSnippet(url)   the text placed after <head> in index.html
 *   extraRoute(url, res)  answers a request itself when it returns true
 * Resolves to { port, close() }.
 */
export async function servePage(dist, { headSnippet = () => "", extraRoute = () => false } = {}) {
  const server = createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    if (extraRoute(url, res)) return;
    let path = normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, "");
    if (path === "/" || path === "") path = "/index.html";
    let file = join(dist, path);
    try {
      if (!statSync(file).isFile()) throw new Error();
    } catch {
      file = join(dist, "index.html");
      path = "/index.html";
    }
    let body = readFileSync(file);
    if (path === "/index.html") {
      const snippet = headSnippet(url);
      body = Buffer.from(body.toString("utf8").replace(/<head>/i, (h) => h + snippet));
    }
    res.writeHead(200, { "content-type": contentTypeOf(extname(file), body) });
    res.end(body);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return { port: server.address().port, close: () => server.close() };
}
