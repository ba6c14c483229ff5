// Prepares a fresh kiosk profile for the demo: stores the chosen printer in
// the page's Web Storage, as an operator would through the printer selection,
// so that the demo opens straight on the attract loop. It drives the real host
// once in automation mode and closes it again.
//
//   node scripts/lib/prepare-demo-profile.mjs PROFILE_DIR PRINTER_NAME
import { startDriver, startHost } from "../../e2e/lib/host.mjs";

const [profileDir, printerName] = process.argv.slice(2);
if (!profileDir || !printerName) {
  console.error("usage: prepare-demo-profile.mjs PROFILE_DIR PRINTER_NAME");
  process.exit(2);
}

const driver = await startDriver();
try {
  const session = await startHost(driver, { dataDir: profileDir });
  try {
    await session.execute("localStorage.setItem('selected_printer', arguments[0]);", [printerName]);
  } finally {
    await session.delete();
  }
} finally {
  await driver.stop();
}
