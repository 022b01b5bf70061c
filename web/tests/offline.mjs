// A program with no network: opened once from ejercicios-web, then the server stopped, the page
// reloaded, another program and the launcher opened, each run from the service worker's cache;
// a changed site replaces that cache whole; and the folder opened from disk (file://), with no
// server and no service worker, runs the launcher and its programs all the same.
// Usage: run --script offline.mjs SERVER SITE_DIR
import { spawn } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import assert from 'node:assert/strict';
import { SKIP, eventually, launchChromium } from './harness.mjs';

const [serverPath, siteArg] = process.argv.slice(2);
const site = resolve(siteArg);
for (const file of ['index.html', 'forms.js', 'sw.js', 'offline.js']) {
  if (!existsSync(join(site, file))) {
    console.error(`FALLO: falta ${file} en ${site}: el sitio no está construido entero.`);
    process.exit(1);
  }
}

// ejercicios-web serving a site folder, on a port of its own or the one given.
function serve(folder, port = 0) {
  const child = spawn(serverPath, ['--site', folder, '--listen', `127.0.0.1:${port}`],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((done, fail) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const found = out.match(/:(\d+)\//);
      if (found) done({ child, port: Number(found[1]), url: `http://127.0.0.1:${found[1]}/` });
    });
    child.on('exit', (code) => fail(new Error(`ejercicios-web salió con ${code}: ${out}`)));
  });
}
function stop(server) {
  return new Promise((done) => {
    if (server.child.exitCode !== null || server.child.signalCode !== null) return done();
    server.child.once('exit', done);
    server.child.kill('SIGKILL');
  });
}

// ocho with 4: Tab to its button, Space, and the box says it is not prime.
async function useOcho(page) {
  await page.waitForSelector('#window[data-ready]', { timeout: 10000 });
  await page.keyboard.type('4');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Space');
  const box = page.locator('dialog[data-message-box]');
  await eventually(async () => assert.match(await box.innerText(), /no es primo/), 5000);
  await page.keyboard.press('Enter');
  await eventually(async () => assert.equal(await box.count(), 0));
}

const { browser, why } = await launchChromium();
if (!browser) {
  console.error(`OMITIDA: ${why}`);
  process.exit(SKIP);
}
const work = mkdtempSync(join(tmpdir(), 'ejercicios-offline-'));
const failures = [];
async function check(name, body) {
  try {
    await body();
    console.log(`ok: ${name}`);
  } catch (error) {
    failures.push(name);
    console.log(`FALLO: ${name}\n${error.stack}`);
  }
}

try {
  await check('sin red tras una visita: recargar, otro programa y la lista', async () => {
    const server = await serve(site);
    const context = await browser.newContext();
    try {
      const page = await context.newPage();
      await page.goto(server.url + 'ocho/');
      await page.waitForSelector('#window[data-ready]');
      // The first visit fills the cache, and the worker takes the page over.
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null,
        { timeout: 10000 });
      await stop(server);
      const refused = await page.evaluate((url) => fetch(url, { cache: 'no-store', mode: 'no-cors' })
        .then(() => false, () => true), server.url + 'sin-cache');
      assert.ok(refused, 'the server is still reachable');
      await page.reload();
      await useOcho(page);
      await page.goto(server.url + 'index.html');
      await page.waitForSelector('a[data-program="dos"]');
      await page.click('a[data-program="dos"]');
      await page.waitForSelector('#window[data-ready]', { timeout: 10000 });
      assert.match(await page.title(), /2 · dos/);
      // A program's address typed without its slash.
      await page.goto(server.url + 'seis');
      await page.waitForSelector('#window[data-ready]', { timeout: 10000 });
      assert.match(await page.title(), /6 · seis/);
      await page.goto(server.url + 'ocho/index.html');
      await useOcho(page);
    } finally {
      await context.close();
      await stop(server);
    }
  });

  await check('un sitio cambiado sustituye entera la caché', async () => {
    const copy = join(work, 'site');
    cpSync(site, copy, { recursive: true });
    let server = await serve(copy);
    const context = await browser.newContext();
    try {
      const page = await context.newPage();
      await page.goto(server.url + 'ocho/');
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null,
        { timeout: 10000 });
      const before = await page.evaluate(() => caches.keys());
      assert.equal(before.length, 1);
      // A new version: a file changed, and the worker with it (as the build writes them).
      const css = join(copy, 'page.css');
      writeFileSync(css, readFileSync(css, 'utf8') + '\n.otra-version { color: inherit; }\n');
      const worker = join(copy, 'sw.js');
      writeFileSync(worker, readFileSync(worker, 'utf8')
        .replace(/const VERSION = '([^']*)'/, "const VERSION = '$1-2'"));
      const port = server.port;
      await stop(server);
      server = await serve(copy, port);
      await page.reload();
      await eventually(async () => {
        const keys = await page.evaluate(() => caches.keys());
        assert.deepEqual(keys, [before[0] + '-2']);
      }, 10000);
      // Offline again, the new file is what the page is given.
      await stop(server);
      await page.reload();
      await useOcho(page);
      const rules = await page.evaluate(() => [...document.styleSheets]
        .flatMap((sheet) => [...sheet.cssRules].map((rule) => rule.selectorText)));
      assert.ok(rules.includes('.otra-version'), rules.join(' '));
    } finally {
      await context.close();
      await stop(server);
    }
  });

  await check('desde la carpeta (file://): la lista y los programas, sin servidor', async () => {
    const context = await browser.newContext();
    try {
      const page = await context.newPage();
      const failed = [];
      page.on('requestfailed', (request) => failed.push(request.url().slice(0, 100)));
      page.on('pageerror', (error) => failed.push(String(error)));
      await page.goto(pathToFileURL(join(site, 'index.html')).href);
      await page.click('a[data-program="ocho"]');
      await useOcho(page);
      // Every face the window uses is loaded from its file.
      const faces = await page.evaluate(async () => {
        await document.fonts.ready;
        return [...document.fonts].map((face) => face.status);
      });
      assert.ok(faces.includes('loaded'), faces.join());
      assert.ok(!faces.includes('error'), faces.join());
      await page.reload();
      await page.waitForSelector('#window[data-ready]', { timeout: 10000 });
      assert.equal(await page.evaluate(() => navigator.serviceWorker?.controller ?? null), null);
      await page.click('#bar a');
      await page.click('a[data-program="dos"]');
      await page.waitForSelector('#window[data-ready]', { timeout: 10000 });
      assert.match(await page.title(), /2 · dos/);
      assert.deepEqual(failed, []);
    } finally {
      await context.close();
    }
  });
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
if (failures.length > 0) {
  console.log(`${failures.length} casos fallaron: ${failures.join('; ')}`);
  process.exit(1);
}
console.log('OK: sin red tras una visita, un sitio cambiado, y desde la carpeta');
