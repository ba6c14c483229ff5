// Turns an X window dump (xwd, ZPixmap, 24 or 32 bits a pixel) into a PNG and
// prints "WIDTHxHEIGHT COLOURS": how many different colours it holds, so that
// a script can tell a drawn page from an empty screen.
//   node scripts/lib/xwd-to-png.mjs SHOT.xwd SHOT.png
import { readFileSync } from "node:fs";

import { writePng } from "../../e2e/lib/picture.mjs";

const [input, output] = process.argv.slice(2);
if (!input || !output) {
  console.error("usage: xwd-to-png.mjs SHOT.xwd SHOT.png");
  process.exit(2);
}
const bytes = readFileSync(input);
// The header is 25 big-endian 32-bit fields, then the window's name.
const field = (i) => bytes.readUInt32BE(i * 4);
const [headerSize, format, width, height, byteOrder, bitsPerPixel, bytesPerLine, colours] = [
  field(0), field(2), field(4), field(5), field(7), field(11), field(12), field(19),
];
const masks = [field(14), field(15), field(16)];
if (format !== 2 || (bitsPerPixel !== 32 && bitsPerPixel !== 24) || width * height === 0) {
  console.error(`${input}: not a true-colour window dump (format ${format}, ${bitsPerPixel} bits)`);
  process.exit(1);
}
const data = headerSize + colours * 12;
if (bytes.length < data + bytesPerLine * height) {
  console.error(`${input}: cut short`);
  process.exit(1);
}
const shift = (mask) => (mask === 0 ? 0 : 31 - Math.clz32(mask & -mask));
const pixels = Buffer.alloc(width * height * 3);
const seen = new Set();
const step = bitsPerPixel / 8;
for (let y = 0; y < height; y++) {
  for (let x = 0; x < width; x++) {
    const at = data + y * bytesPerLine + x * step;
    let value = 0;
    for (let b = 0; b < step; b++) {
      const byte = bytes[at + (byteOrder === 0 ? b : step - 1 - b)];
      value += byte * 2 ** (8 * b);
    }
    const rgb = masks.map((mask) => Math.floor((value & mask) / 2 ** shift(mask)) & 0xff);
    pixels.set(rgb, (y * width + x) * 3);
    if (seen.size < 100000) seen.add((rgb[0] << 16) | (rgb[1] << 8) | rgb[2]);
  }
}
writePng(output, { width, height, pixels });
console.log(`${width}x${height} ${seen.size}`);
