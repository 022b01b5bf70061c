// A program's page opened from the network against the same page opened from the service
// worker's cache, in Chromium: from the navigation to the window drawn and ready for input
// (#window[data-ready]), each in a fresh browser context (nothing in the browser's own cache),
// RUNS times, medians; on loopback as it is, and through a classroom's Wi-Fi as Chromium
// emulates it (40 ms each way, 10 Mbit/s down, 5 up).
// Usage: node page.mjs SERVER SITE_DIR [PROGRAM] (RUNS, default 10).
import { spawn } from 'node:child_process';
import { resolve } from 'node:path';
import { launchChromium } from '../../web/tests/harness.mjs';

const [serverPath, siteArg, program = 'ocho'] = process.argv.slice(2);
const runs = Number(process.env.RUNS || 10);

const server = spawn(serverPath, ['--site', resolve(siteArg), '--listen', '127.0.0.1:0'],
  { stdio: ['ignore', 'pipe', 'inherit'] });
const url = await new Promise((done) => {
  let out = '';
  server.stdout.on('data', (chunk) => {
    out += chunk;
    const found = out.match(/(http:\/\/[^ \n]+)/);
    if (found) done(found[1]);
  });
});
const { browser, why } = await launchChromium();
if (!browser) {
  console.error(why);
  server.kill();
  process.exit(1);
}
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const wifi = { offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 5e6 / 8 };
async function open(context, conditions) {
  const page = await context.newPage();
  if (conditions) {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', conditions);
  }
  const started = performance.now();
  await page.goto(url + program + '/', { waitUntil: 'commit' });
  await page.waitForSelector('#window[data-ready]', { timeout: 30000 });
  return { page, ms: performance.now() - started };
}
const rows = [];
for (const [name, conditions] of [['loopback', null], ['Wi-Fi de aula', wifi]]) {
  const network = [];
  const cached = [];
  for (let i = 0; i < runs; ++i) {
    const context = await browser.newContext();
    const first = await open(context, conditions);
    network.push(first.ms);
    await first.page.waitForFunction(() => navigator.serviceWorker.controller !== null, null,
      { timeout: 20000 });
    // A new tab of the same browser: the worker answers every file.
    cached.push((await open(context, conditions)).ms);
    await context.close();
  }
  rows.push(`| ${name} | ${median(network).toFixed(0)} ms | ${median(cached).toFixed(0)} ms |`);
}
console.log(`${program}, from the navigation to the window ready, median of ${runs}:`);
console.log('| network | from the network | from the service worker\'s cache |');
console.log('|---|---|---|');
for (const row of rows) console.log(row);
await browser.close();
server.kill();
