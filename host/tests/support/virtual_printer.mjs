#!/usr/bin/env node
// A virtual receipt printer: one loopback TCP listener per printer name that
// records each connection's bytes, as a raw socket printer (port 9100 style)
// would receive them.
//
//   node virtual_printer.mjs DIR NAME...
//
// For each NAME: listens on an ephemeral port of 127.0.0.1 and writes the
// port number to DIR/NAME.port once listening (written to a temporary name
// and renamed, so a reader never sees a half-written number). Connection n of
// NAME is written to DIR/NAME/n.part and renamed to DIR/NAME/n.bin when the
// sender has finished, so a waiting reader sees each job only when all of its
// bytes are there. Runs until killed.
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';

const [dir, ...names] = process.argv.slice(2);
if (!dir || names.length === 0) {
  process.stderr.write('usage: virtual_printer.mjs DIR NAME...\n');
  process.exit(2);
}

function listen(name) {
  const folder = path.join(dir, name);
  fs.mkdirSync(folder, { recursive: true });
  let count = 0;
  const server = net.createServer((socket) => {
    count += 1;
    const base = path.join(folder, String(count).padStart(4, '0'));
    const chunks = [];
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', () => {});
    // The sender half-closes when its job is sent; answering with our own
    // close lets it finish at once instead of waiting for a back channel.
    socket.on('end', () => {
      fs.writeFileSync(`${base}.part`, Buffer.concat(chunks));
      fs.renameSync(`${base}.part`, `${base}.bin`);
      socket.end();
    });
  });
  server.listen(0, '127.0.0.1', () => {
    const portFile = path.join(dir, `${name}.port`);
    fs.writeFileSync(`${portFile}.tmp`, String(server.address().port));
    fs.renameSync(`${portFile}.tmp`, portFile);
  });
}

names.forEach(listen);
process.on('SIGTERM', () => process.exit(0));
