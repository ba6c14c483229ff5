// Pictures as the tests take them (binary PPM from x11-window shot) and keep
// them (PNG), without any image library.
import { readFileSync, writeFileSync } from "node:fs";
import { deflateSync } from "node:zlib";

/** Reads a binary PPM (P6, 8 bits): { width, height, rgb(x, y) → [r, g, b] }. */
export function readPpm(path) {
  const bytes = readFileSync(path);
  const header = bytes.subarray(0, 64).toString("latin1").match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  if (!header) throw new Error(`${path} is not a binary PPM picture`);
  const [whole, width, height] = [header[0], Number(header[1]), Number(header[2])];
  const pixels = bytes.subarray(whole.length);
  return {
    width,
    height,
    pixels,
    rgb(x, y) {
      const at = (y * width + x) * 3;
      return [pixels[at], pixels[at + 1], pixels[at + 2]];
    },
  };
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

/** Writes `picture` (from readPpm) as an 8-bit RGB PNG. */
export function writePng(path, picture) {
  const { width, height, pixels } = picture;
  const rows = Buffer.alloc(height * (width * 3 + 1));
  for (let y = 0; y < height; y++) {
    rows[y * (width * 3 + 1)] = 0; // filter: none
    pixels.copy(rows, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 2, 0, 0, 0], 8); // 8 bits, RGB, deflate, no filter choice, no interlace
  writeFileSync(
    path,
    Buffer.concat([
      Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
      chunk("IHDR", ihdr),
      chunk("IDAT", deflateSync(rows, { level: 9 })),
      chunk("IEND", Buffer.alloc(0)),
    ]),
  );
}
