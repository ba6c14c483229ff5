// Debian's Chromium driven by playwright-core (which never downloads a
// browser), started with the flags that keep it off the network and working
// as root in a headless machine. Each launch gets a fresh, throw-away profile.
import { chromium } from 'playwright-core';

export function launchChromium() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}
