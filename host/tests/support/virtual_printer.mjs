#!/usr/bin/env node
// Virtual receipt printers: each records the jobs it receives and answers the
// ESC/POS real-time status requests (DLE EOT n) with the state a test sets.
//
//   node virtual_printer.mjs DIR NAME... [--pty NAME...]
//
// Each NAME before --pty is a network printer: a loopback TCP listener on an
// ephemeral port of 127.0.0.1 (a raw socket printer, port 9100 style) whose
// port is written to DIR/NAME.port once listening. Each NAME after --pty is a
// printer on a pseudo-terminal standing in for a device file (/dev/usb/lpN):
// the path of the terminal to open is written to DIR/NAME.tty once ready.
// Both files are written under a temporary name and renamed, so a reader never
// sees half of one.
//
// Jobs: job n of NAME is written to DIR/NAME/n.part and renamed to
// DIR/NAME/n.bin (n with four digits) once complete: for a network printer
// when the sender has finished its connection; for a terminal when no byte
// has come for 250 ms. Status requests at the start or the end of a job are
// not part of it (a sender asks before a job and again after it, to know that
// the job arrived), and a connection or burst holding nothing else is no job.
//
// State: the words in DIR/NAME.status (absent: all well), read at every
// request: paper-end, paper-near-end, cover-open, offline; or silent (no
// answers at all); or, for a network printer, stuck: it takes connections but
// reads nothing from them (nor answers) until the word goes, as a printer
// that has stopped taking work without saying why; or closing (it closes each
// connection as its first bytes arrive) or resetting (it resets it then).
// Answers, with the fixed bits 0x12 of every status byte:
//   DLE EOT 1 (printer)        0x08 when offline, cover open or out of paper
//   DLE EOT 2 (offline cause)  0x04 cover open, 0x20 stopped by paper end
//   DLE EOT 4 (paper sensors)  0x0C paper near end, 0x60 paper end
// Runs until killed.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';

const args = process.argv.slice(2);
const dir = args.shift();
const ptyAt = args.indexOf('--pty');
const networkNames = ptyAt < 0 ? args : args.slice(0, ptyAt);
const ptyNames = ptyAt < 0 ? [] : args.slice(ptyAt + 1);
if (!dir || networkNames.length + ptyNames.length === 0) {
  process.stderr.write('usage: virtual_printer.mjs DIR NAME... [--pty NAME...]\n');
  process.exit(2);
}

const DLE = 0x10;
const EOT = 0x04;
const BURST_END_MS = 250;

function publish(file, text) {
  fs.writeFileSync(`${file}.tmp`, text);
  fs.renameSync(`${file}.tmp`, file);
}

function stateOf(name) {
  try {
    return new Set(fs.readFileSync(path.join(dir, `${name}.status`), 'utf8').split(/\s+/).filter(Boolean));
  } catch {
    return new Set();
  }
}

/** The answer to DLE EOT n, or null when the printer keeps silent. */
function answer(name, n) {
  const state = stateOf(name);
  if (state.has('silent')) return null;
  const paperEnd = state.has('paper-end');
  const coverOpen = state.has('cover-open');
  let byte = 0x12;
  if (n === 1 && (state.has('offline') || coverOpen || paperEnd)) byte |= 0x08;
  if (n === 2 && coverOpen) byte |= 0x04;
  if (n === 2 && paperEnd) byte |= 0x20;
  if (n === 4 && state.has('paper-near-end')) byte |= 0x0c;
  if (n === 4 && paperEnd) byte |= 0x60;
  return byte;
}

/** Answers every DLE EOT n in a stream of chunks, also one split across two chunks. */
function statusScanner(name, reply) {
  let tail = [];
  return (chunk) => {
    const bytes = [...tail, ...chunk];
    let i = 0;
    for (; i + 2 < bytes.length; i++) {
      if (bytes[i] === DLE && bytes[i + 1] === EOT && bytes[i + 2] >= 1 && bytes[i + 2] <= 4) {
        const byte = answer(name, bytes[i + 2]);
        if (byte !== null) reply(Buffer.from([byte]));
        i += 2;
      }
    }
    tail = bytes.slice(i);
  };
}

function isStatusRequest(bytes, at) {
  return at >= 0 && at + 2 < bytes.length && bytes[at] === DLE && bytes[at + 1] === EOT && bytes[at + 2] >= 1 && bytes[at + 2] <= 4;
}

/** The job in `bytes` without the status requests it starts and ends with; null when nothing is left. */
function jobOf(bytes) {
  let start = 0;
  while (isStatusRequest(bytes, start)) start += 3;
  let end = bytes.length;
  while (end - 3 >= start && isStatusRequest(bytes, end - 3)) end -= 3;
  return start < end ? bytes.subarray(start, end) : null;
}

function jobRecorder(name) {
  const folder = path.join(dir, name);
  fs.mkdirSync(folder, { recursive: true });
  let count = 0;
  return (bytes) => {
    const job = jobOf(bytes);
    if (!job) return;
    count += 1;
    const base = path.join(folder, String(count).padStart(4, '0'));
    fs.writeFileSync(`${base}.part`, job);
    fs.renameSync(`${base}.part`, `${base}.bin`);
  };
}

function listen(name) {
  const record = jobRecorder(name);
  const server = net.createServer((socket) => {
    const chunks = [];
    const scan = statusScanner(name, (byte) => socket.write(byte));
    socket.on('data', (chunk) => {
      const state = stateOf(name);
      if (state.has('resetting')) return void socket.resetAndDestroy();
      if (state.has('closing')) return void socket.destroy();
      chunks.push(chunk);
      scan(chunk);
    });
    socket.on('error', () => {});
    if (stateOf(name).has('stuck')) {
      socket.pause();
      const unstick = setInterval(() => {
        if (socket.destroyed) clearInterval(unstick);
        else if (!stateOf(name).has('stuck')) {
          clearInterval(unstick);
          socket.resume();
        }
      }, 100);
    }
    // The sender half-closes when its job is sent; answering with our own
    // close lets it finish at once instead of waiting for a back channel.
    socket.on('end', () => {
      record(Buffer.concat(chunks));
      socket.end();
    });
  });
  server.listen(0, '127.0.0.1', () => publish(path.join(dir, `${name}.port`), String(server.address().port)));
}

// A pseudo-terminal from util-linux's script: its child sets the terminal to
// raw bytes, prints the terminal's path and sleeps. What a program writes to
// that terminal comes out of script; what is written to script's input, the
// program reads from the terminal.
function terminal(name) {
  const record = jobRecorder(name);
  const child = spawn('script', ['-q', '-f', '-E', 'never', '-c', 'stty raw -echo; tty; exec sleep 2147483647', '/dev/null'], {
    stdio: ['pipe', 'pipe', 'ignore'],
  });
  process.on('exit', () => child.kill('SIGKILL'));
  let ready = false;
  let pending = Buffer.alloc(0);
  let burst = [];
  let burstEnd;
  const scan = statusScanner(name, (byte) => child.stdin.write(byte));
  child.stdout.on('data', (chunk) => {
    if (!ready) {
      pending = Buffer.concat([pending, chunk]);
      const newline = pending.indexOf(0x0a);
      if (newline < 0) return;
      publish(path.join(dir, `${name}.tty`), pending.subarray(0, newline).toString().trim());
      ready = true;
      chunk = pending.subarray(newline + 1);
      if (chunk.length === 0) return;
    }
    burst.push(chunk);
    scan(chunk);
    clearTimeout(burstEnd);
    burstEnd = setTimeout(() => {
      record(Buffer.concat(burst));
      burst = [];
    }, BURST_END_MS);
  });
  child.on('exit', () => {
    if (!ready) {
      process.stderr.write(`virtual_printer: no pseudo-terminal for ${name} (is util-linux's script installed?)\n`);
      process.exit(1);
    }
  });
}

networkNames.forEach(listen);
ptyNames.forEach(terminal);
process.on('SIGTERM', () => process.exit(0));
