// Builds the benchmark ticket with two npm receipt libraries and prints the
// time per ticket of each, measured in-process over many iterations.
//
// Usage: node peers.js LOGO.png TICKET.json ITERATIONS
// Output: one line per variant, "name<TAB>ms per ticket<TAB>bytes".
'use strict';

const fs = require('fs');
const { PNG } = require('pngjs');
const lanczos = require('@rgba-image/lanczos').lanczos;
const { ThermalPrinter, PrinterTypes, CharacterSet } = require('node-thermal-printer');
const receiptline = require('receiptline');

const [logoPath, ticketPath, iterationsText] = process.argv.slice(2);
const iterations = Number(iterationsText);
const logoFile = fs.readFileSync(logoPath);
const ticket = JSON.parse(fs.readFileSync(ticketPath, 'utf8'));
const MAX_WIDTH = 200;

// Decodes the PNG and resizes it with Lanczos3 to at most 200 dots wide.
function scaledLogo(pngBytes) {
  const png = PNG.sync.read(pngBytes);
  if (png.width <= MAX_WIDTH) return png;
  const width = MAX_WIDTH;
  const height = Math.max(1, Math.round((png.height * MAX_WIDTH) / png.width));
  const dest = { width, height, data: new Uint8ClampedArray(width * height * 4) };
  lanczos({ width: png.width, height: png.height, data: png.data }, dest);
  return { width, height, data: Buffer.from(dest.data.buffer) };
}

function scaledLogoPng(pngBytes) {
  const image = scaledLogo(pngBytes);
  const png = new PNG({ width: image.width, height: image.height });
  image.data.copy(png.data);
  return PNG.sync.write(png);
}

const preScaledPng = scaledLogoPng(logoFile);
const preScaledBase64 = preScaledPng.toString('base64');

function time(date) {
  const d = new Date(date);
  const two = (n) => String(n).padStart(2, '0');
  return {
    hm: `${two(d.getHours())}:${two(d.getMinutes())}`,
    full: `${two(d.getDate())}/${two(d.getMonth() + 1)}/${d.getFullYear()} ${two(d.getHours())}:${two(d.getMinutes())}`,
  };
}

// node-thermal-printer: logo through printImageBuffer (pngjs-decoded RGBA),
// QR code through the printer's own QR commands.
function thermalTicket(logoPng, scaleItself) {
  const printer = new ThermalPrinter({
    type: PrinterTypes.EPSON,
    interface: 'tcp://127.0.0.1:9',
    characterSet: CharacterSet.PC860_PORTUGUESE,
    removeSpecialCharacters: true,
  });
  const t = time(ticket.created_at);
  printer.alignCenter();
  const logo = scaleItself ? scaledLogo(logoPng) : PNG.sync.read(logoPng);
  printer.append(printer.printer.printImageBuffer(logo.width, logo.height, logo.data));
  printer.newLine();
  printer.println(ticket.unit_name);
  printer.println('-'.repeat(32));
  printer.bold(true);
  printer.println(`* ${ticket.priority_name.toUpperCase()}`);
  printer.bold(false);
  printer.setTextQuadArea();
  printer.println(ticket.ticket_label);
  printer.setTextNormal();
  printer.println(`${ticket.service_name} - emitida as ${t.hm}`);
  printer.println(`Nº ${ticket.ticket_number} - ${t.full}`);
  printer.println('-'.repeat(32));
  printer.newLine();
  printer.printQR(ticket.tracking_url, { cellSize: 8, correction: 'M', model: 2 });
  printer.println('Escaneie para acompanhar');
  printer.println('sua posicao na fila');
  printer.newLine();
  printer.cut();
  return printer.getBuffer();
}

const receiptPrinter = { cpl: 32, encoding: 'cp860', command: 'escpos', gradient: false, cutting: true };

function escape(text) {
  return text.replace(/[\\|{}~_"`^]/g, (c) => `\\${c}`);
}

// receiptline: logo through its image syntax (a base64 PNG that it decodes
// with pngjs), QR code drawn by receiptline itself as a raster picture
// (GS 8 L), as ours is.
function receiptlineTicket(logoPng, scaleItself) {
  const t = time(ticket.created_at);
  const logo = scaleItself ? scaledLogoPng(logoPng).toString('base64') : preScaledBase64;
  const doc = [
    `{image:${logo}}`,
    `^${escape(ticket.unit_name)}`,
    '-',
    `"* ${escape(ticket.priority_name.toUpperCase())}"`,
    `^^^${escape(ticket.ticket_label)}`,
    `${escape(ticket.service_name)} - emitida as ${t.hm}`,
    `Nº ${ticket.ticket_number} - ${escape(t.full)}`,
    '-',
    '',
    `{code:${escape(ticket.tracking_url)}; option:qrcode,8,m}`,
    'Escaneie para acompanhar',
    'sua posicao na fila',
    '',
    '=',
  ].join('\n');
  return Buffer.from(receiptline.transform(doc, receiptPrinter), 'binary');
}

function measure(name, build) {
  let bytes = 0;
  for (let i = 0; i < Math.min(50, iterations); i++) bytes = build().length;
  const start = process.hrtime.bigint();
  for (let i = 0; i < iterations; i++) bytes = build().length;
  const elapsed = Number(process.hrtime.bigint() - start) / 1e6;
  process.stdout.write(`${name}\t${(elapsed / iterations).toFixed(4)}\t${bytes}\n`);
}

measure('node-thermal-printer, logo pre-scaled', () => thermalTicket(preScaledPng, false));
measure('node-thermal-printer, scaling the logo', () => thermalTicket(logoFile, true));
measure('receiptline, logo pre-scaled', () => receiptlineTicket(preScaledPng, false));
measure('receiptline, scaling the logo', () => receiptlineTicket(logoFile, true));
