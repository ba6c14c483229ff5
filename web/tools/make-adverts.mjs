#!/usr/bin/env node
// Draws the three advert pictures of the attract loop (a café, a dental clinic,
// a travel offer) as SVG and renders each to a 1024 x 1024 JPEG with the
// system's Chromium. The files keep their .png names, as the page refers to them.
//
//   node tools/make-adverts.mjs            writes public/ad_*.png
import { readFileSync, writeFileSync } from 'node:fs';
import { launchChromium } from './chromium.mjs';

const SIZE = 1024;
const root = new URL('..', import.meta.url);
const font = (weight) =>
  readFileSync(new URL(`node_modules/@fontsource/manrope/files/manrope-latin-${weight}-normal.woff2`, root)).toString('base64');

const fontFaces = [500, 700, 800]
  .map((w) => `@font-face{font-family:Manrope;font-weight:${w};src:url(data:font/woff2;base64,${font(w)}) format('woff2')}`)
  .join('');

const steam = (x, y) =>
  `<path d="M${x} ${y} c-18 -30 18 -50 0 -80 c-18 -30 18 -50 0 -80" fill="none" stroke="#fff" stroke-opacity=".55" stroke-width="10" stroke-linecap="round"/>`;

const coffee = `
<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="1024" viewBox="0 0 1024 1024">
  <defs>
    <linearGradient id="bg" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#3b2416"/><stop offset="1" stop-color="#7a4a2a"/>
    </linearGradient>
    <radialGradient id="glow" cx=".5" cy=".55" r=".5">
      <stop offset="0" stop-color="#f6c48a" stop-opacity=".55"/><stop offset="1" stop-color="#f6c48a" stop-opacity="0"/>
    </radialGradient>
    <linearGradient id="cup" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#fffaf3"/><stop offset="1" stop-color="#e9dccb"/>
    </linearGradient>
  </defs>
  <rect width="1024" height="1024" fill="url(#bg)"/>
  <circle cx="512" cy="560" r="420" fill="url(#glow)"/>
  ${Array.from({ length: 14 }, (_, i) => `<ellipse cx="${80 + (i * 137) % 900}" cy="${120 + (i * 271) % 820}" rx="16" ry="24" transform="rotate(${i * 37} ${80 + (i * 137) % 900} ${120 + (i * 271) % 820})" fill="#2a170d" opacity=".55"/>`).join('')}
  <ellipse cx="512" cy="780" rx="300" ry="54" fill="#e9dccb"/>
  <ellipse cx="512" cy="772" rx="250" ry="36" fill="#d6c3ac"/>
  <path d="M332 470 h360 v150 a180 160 0 0 1 -360 0 z" fill="url(#cup)"/>
  <path d="M692 510 a70 70 0 1 1 0 140" fill="none" stroke="#fffaf3" stroke-width="30"/>
  <ellipse cx="512" cy="470" rx="180" ry="36" fill="#4a2a17"/>
  <ellipse cx="512" cy="470" rx="120" ry="20" fill="#c98b55" opacity=".8"/>
  ${steam(450, 420)}${steam(520, 400)}${steam(590, 420)}
  <text x="512" y="170" text-anchor="middle" font-family="Manrope" font-weight="800" font-size="92" fill="#fff4e6" letter-spacing="-2">Café da Praça</text>
  <text x="512" y="240" text-anchor="middle" font-family="Manrope" font-weight="500" font-size="40" fill="#f6c48a">Grãos torrados na casa, todo dia</text>
  <rect x="222" y="876" width="580" height="88" rx="44" fill="#f6c48a"/>
  <text x="512" y="936" text-anchor="middle" font-family="Manrope" font-weight="800" font-size="40" fill="#3b2416">Expresso + pão de queijo</text>
</svg>`;

const dental = `
<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="1024" viewBox="0 0 1024 1024">
  <defs>
    <linearGradient id="bg" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#e6f7fb"/><stop offset="1" stop-color="#a8e0ec"/>
    </linearGradient>
    <linearGradient id="tooth" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#dcecf2"/>
    </linearGradient>
  </defs>
  <rect width="1024" height="1024" fill="url(#bg)"/>
  <circle cx="860" cy="180" r="220" fill="#ffffff" opacity=".45"/>
  <circle cx="140" cy="900" r="260" fill="#7cc9da" opacity=".35"/>
  <path d="M512 330 c-70 -50 -190 -40 -220 60 c-30 100 20 180 40 260 c20 90 30 190 90 190 c50 0 50 -120 90 -120 c40 0 40 120 90 120 c60 0 70 -100 90 -190 c20 -80 70 -160 40 -260 c-30 -100 -150 -110 -220 -60 z"
        fill="url(#tooth)" stroke="#0f6d83" stroke-width="14" stroke-linejoin="round"/>
  <path d="M400 420 q40 -40 90 -20" fill="none" stroke="#fff" stroke-width="18" stroke-linecap="round"/>
  ${[[330, 330], [700, 360], [690, 600]].map(([x, y]) => `<path d="M${x} ${y - 34} L${x + 9} ${y - 9} L${x + 34} ${y} L${x + 9} ${y + 9} L${x} ${y + 34} L${x - 9} ${y + 9} L${x - 34} ${y} L${x - 9} ${y - 9} Z" fill="#ffd35c"/>`).join('')}
  <text x="512" y="150" text-anchor="middle" font-family="Manrope" font-weight="800" font-size="84" fill="#0b4f60" letter-spacing="-2">Clínica Sorriso Leve</text>
  <text x="512" y="215" text-anchor="middle" font-family="Manrope" font-weight="500" font-size="38" fill="#0f6d83">Odontologia para toda a família</text>
  <rect x="232" y="860" width="560" height="90" rx="45" fill="#0b4f60"/>
  <text x="512" y="919" text-anchor="middle" font-family="Manrope" font-weight="700" font-size="40" fill="#ffffff">Avaliação gratuita este mês</text>
</svg>`;

const travel = `
<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="1024" viewBox="0 0 1024 1024">
  <defs>
    <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#ff9a5a"/><stop offset=".55" stop-color="#ffd08a"/><stop offset="1" stop-color="#ffe9c2"/>
    </linearGradient>
    <linearGradient id="sea" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#1e88b8"/><stop offset="1" stop-color="#0b4a74"/>
    </linearGradient>
  </defs>
  <rect width="1024" height="1024" fill="url(#sky)"/>
  <circle cx="512" cy="600" r="170" fill="#fff3c4"/>
  <rect y="600" width="1024" height="424" fill="url(#sea)"/>
  ${Array.from({ length: 6 }, (_, i) => `<rect x="${300 + i * 20}" y="${640 + i * 36}" width="${424 - i * 40}" height="8" rx="4" fill="#fff3c4" opacity="${0.7 - i * 0.1}"/>`).join('')}
  <path d="M0 760 q160 -60 330 10 t340 0 t354 -10 v264 h-1024 z" fill="#f2d29b"/>
  <path d="M150 780 q10 -170 40 -250" fill="none" stroke="#5b3a1e" stroke-width="18" stroke-linecap="round"/>
  ${[-60, -20, 20, 60, 100].map((a) => `<path d="M190 530 q${Math.round(90 * Math.cos((a * Math.PI) / 180))} ${Math.round(-60 + 90 * Math.sin((a * Math.PI) / 180))} ${Math.round(170 * Math.cos((a * Math.PI) / 180))} ${Math.round(40 + 120 * Math.sin((a * Math.PI) / 180))}" fill="none" stroke="#1f7a45" stroke-width="22" stroke-linecap="round"/>`).join('')}
  <g transform="translate(720 300) rotate(-12)">
    <path d="M-120 0 L120 -10 Q150 0 120 10 Z" fill="#ffffff"/>
    <path d="M-10 -4 L-70 -90 L-40 -90 L40 -6 Z" fill="#ffffff"/>
    <path d="M-10 4 L-60 80 L-32 80 L40 6 Z" fill="#eef3fb"/>
    <path d="M-110 -2 L-135 -40 L-115 -40 L-85 -4 Z" fill="#ffffff"/>
  </g>
  <text x="512" y="150" text-anchor="middle" font-family="Manrope" font-weight="800" font-size="96" fill="#7a2e0e" letter-spacing="-2">Férias no litoral</text>
  <text x="512" y="220" text-anchor="middle" font-family="Manrope" font-weight="700" font-size="42" fill="#9c4316">Pacotes com 30% de desconto</text>
  <rect x="262" y="880" width="500" height="90" rx="45" fill="#ffffff"/>
  <text x="512" y="939" text-anchor="middle" font-family="Manrope" font-weight="800" font-size="40" fill="#0b4a74">Parcele em até 10 vezes</text>
</svg>`;

const adverts = { ad_coffee: coffee, ad_dental: dental, ad_travel: travel };

const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: SIZE, height: SIZE }, deviceScaleFactor: 1 });
  for (const [name, svg] of Object.entries(adverts)) {
    await page.setContent(
      `<!doctype html><html><head><style>${fontFaces}html,body{margin:0}svg{display:block}</style></head><body>${svg}</body></html>`,
    );
    await page.evaluate(() => document.fonts.ready);
    const jpeg = await page.screenshot({ type: 'jpeg', quality: 82, clip: { x: 0, y: 0, width: SIZE, height: SIZE } });
    writeFileSync(new URL(`public/${name}.png`, root), jpeg);
    console.log(`public/${name}.png: ${jpeg.length} bytes`);
  }
} finally {
  await browser.close();
}
