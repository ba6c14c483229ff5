// Writes a colour logo of the given size, the kind an operator drops in: a
// white ground, a two-colour shaded badge with a soft edge, and a row of
// dark blue bars standing for the lettering.
//
// Usage: node make_logo.js WIDTH HEIGHT OUT.png
'use strict';

const fs = require('fs');
const { PNG } = require('pngjs');

const [width, height] = process.argv.slice(2, 4).map(Number);
const out = process.argv[4];
if (!(width > 0 && height > 0 && out)) {
  console.error('usage: node make_logo.js WIDTH HEIGHT OUT.png');
  process.exit(2);
}

const png = new PNG({ width, height, colorType: 2 });
const badge = { x: width * 0.18, y: height * 0.5, r: Math.min(width, height) * 0.38 };
for (let y = 0; y < height; y++) {
  for (let x = 0; x < width; x++) {
    let rgb = [255, 255, 255];
    const d = Math.hypot(x - badge.x, y - badge.y) / badge.r;
    if (d < 1.02) {
      const t = y / height;
      const inner = [Math.round(230 - 120 * t), Math.round(90 + 40 * t), 40];
      const edge = Math.min(1, Math.max(0, (1.02 - d) / 0.04));
      rgb = rgb.map((c, i) => Math.round(c + (inner[i] - c) * edge));
    }
    const u = (x - width * 0.4) / (width * 0.55);
    const v = (y - height * 0.35) / (height * 0.3);
    if (u >= 0 && u < 1 && v >= 0 && v < 1 && Math.floor(u * 14) % 2 === 0) {
      rgb = [20, 40, Math.round(110 + 60 * v)];
    }
    const i = (y * width + x) * 4;
    png.data[i] = rgb[0];
    png.data[i + 1] = rgb[1];
    png.data[i + 2] = rgb[2];
    png.data[i + 3] = 255;
  }
}
fs.writeFileSync(out, PNG.sync.write(png, { colorType: 2 }));
