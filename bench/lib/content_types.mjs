// Content types for the benchmarks' loopback servers of the built page. A
// picture gets the type its bytes say, as the host's own file server does it
// (the advert pictures are JPEG data under ".png" names, and a real PNG may
// sit beside them); everything else the type its name says.

const BY_EXTENSION = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".jpg": "image/jpeg",
  ".jpeg": "image/jpeg",
  ".webp": "image/webp",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".json": "application/json",
};

const SIGNATURES = [
  { magic: Buffer.from([0xff, 0xd8, 0xff]), type: "image/jpeg" },
  { magic: Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), type: "image/png" },
  { magic: Buffer.from("GIF8"), type: "image/gif" },
];

/** The content type to serve `bytes` under a name ending in `extension` (".png"). */
export function contentTypeOf(extension, bytes) {
  const signature = SIGNATURES.find(({ magic }) => bytes.subarray(0, magic.length).equals(magic));
  if (signature) return signature.type;
  return BY_EXTENSION[extension] ?? "application/octet-stream";
}
