// Removes download addresses ("resolved") from package-lock.json, so the lock
// names packages and their integrity only; `npm ci` then uses the configured registry.
import { readFileSync, writeFileSync } from 'node:fs';

const path = new URL('../package-lock.json', import.meta.url);
const lock = JSON.parse(readFileSync(path, 'utf8'));
for (const entry of Object.values(lock.packages ?? {})) delete entry.resolved;
writeFileSync(path, `${JSON.stringify(lock, null, 2)}\n`);
