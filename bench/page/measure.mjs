// The page that runs its program itself, against plain static pages, in headless Chromium, both
// served from the site folder by the same plain static server, side by side in one run:
//   key:    from a key's keydown to its input event handled to the end (the page's handler done:
//           on the program's page the model's answer drawn in the box), a key at a time on a
//           quiet page, in each kind of box: one line (uno), many lines (cinco), and one whose
//           Change has a handler (cuatro's VALOR NUMERICO); beside a plain <input>, a plain
//           <textarea>, and an <input> whose own input handler does cuatro's work (doubles the
//           number into a label).
//   press:  from Space on GUARDAR NUMERO to the next digit handled in the box the handler
//           focused, the digit sent right after the press; beside a plain button doing the same.
//   open:   from the navigation's start to the window drawn and focused, against a page of the
//           same server fetching the same files (the same bytes) and reading them whole: cold (a
//           fresh browser profile each time), warm (the same profile, every file sent again) and
//           cached (the server lets the browser keep them).
//   memory: the tab's renderer process (PSS) with the program open, against the launcher.
// Usage: node measure.mjs SITE [ROUNDS] — prints Markdown tables on stdout.
import { readFileSync } from 'node:fs';
import { launchChromium, loadAverage, startSite } from '../../web/tests/harness.mjs';

const [sitePath, roundsArg] = process.argv.slice(2);
const rounds = Number(roundsArg || 40);
const opens = Math.max(5, Math.round(rounds / 4));

// Records every keydown, and every input event once the page's own handlers have run (this
// listener is on the window, in the bubbling phase: after the box's own).
const hooks = () => {
  const keys = [];
  const handled = [];
  window.__bench = { keys, handled };
  addEventListener('keydown', (e) => keys.push({ t: e.timeStamp, key: e.key }), true);
  addEventListener('input', (e) => {
    handled.push({ t: performance.now(), box: e.target.dataset?.control, value: e.target.value });
  });
};

// The plain counterparts, by the programs' names: each box and button does what the program's
// does, in the page itself.
const plain = `<!doctype html><meta charset="utf-8"><title>plain</title>
<input data-control="txtNumero"><button data-control="cmdGuardar">GUARDAR</button>
<textarea data-control="txtTexto"></textarea>
<input data-control="txtValor"><span data-control="lblTamaño"></span>
<script>
  const q = (n) => document.querySelector('[data-control="' + n + '"]');
  q('cmdGuardar').addEventListener('click', () => {
    q('txtNumero').value = '';
    q('txtNumero').focus();
  });
  q('txtValor').addEventListener('input', () => {
    const n = Number(q('txtValor').value);
    q('lblTamaño').textContent = q('txtValor').value === '' ? '0' : String(n + n);
  });
</script>`;

// Fetches the files named in the fragment, all at once as a page's parser would, and reads each
// whole; window.__done is when the last has come.
const fetcher = `<!doctype html><meta charset="utf-8"><title>fetch</title><script>
  const files = JSON.parse(decodeURIComponent(location.hash.slice(1)));
  Promise.all(files.map((f) => fetch(f).then((r) => r.arrayBuffer()))).then((bodies) => {
    window.__bytes = bodies.reduce((n, b) => n + b.byteLength, 0);
    window.__done = performance.now();
  });
</script>`;

// When the program's window is drawn and has its focus.
const ready = () => {
  new MutationObserver((_, observer) => {
    const w = document.getElementById('window');
    if (w && w.dataset.ready && document.activeElement?.dataset?.control) {
      window.__ready = performance.now();
      observer.disconnect();
    }
  }).observe(document, { attributes: true, childList: true, subtree: true });
};

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function handledAt(page, from, name, text, timeout = 3000) {
  try {
    await page.waitForFunction(([from, n, v]) => {
      const start = window.__bench.keys[from]?.t;
      return window.__bench.handled.some((h) => h.t >= start && h.box === n && h.value === v);
    }, [from, name, text], { timeout, polling: 'raf' });
  } catch {
    return null;
  }
  return page.evaluate(([from, n, v]) => {
    const start = window.__bench.keys[from].t;
    return window.__bench.handled.find((h) => h.t >= start && h.box === n && h.value === v).t - start;
  }, [from, name, text]);
}
const keyCount = (page) => page.evaluate(() => window.__bench.keys.length);

async function open(browser, url, focus) {
  const page = await browser.newPage();
  await page.addInitScript(hooks);
  await page.goto(url);
  await page.locator(`[data-control="${focus}"]`).focus();
  return page;
}

// A key at a time: [key, the box's text after it, timed?].
async function timeKeys(page, name, steps) {
  const times = [];
  let lost = 0;
  for (const [key, expect, timed = true] of steps) {
    const from = await keyCount(page);
    await page.keyboard.press(key);
    const t = await handledAt(page, from, name, expect);
    if (t === null) lost++;
    else if (timed) times.push(t);
    await sleep(20);
  }
  return { times, lost };
}

// Tab to GUARDAR NUMERO, then Space and the next digit at once.
async function timePresses(page, count) {
  const times = [];
  let lost = 0;
  for (let i = 0; i < count; i++) {
    const digit = String((i % 9) + 1);
    await page.locator('[data-control="cmdGuardar"]').focus();
    await sleep(20);
    const from = await keyCount(page);
    await page.keyboard.press(' ');
    await page.keyboard.press(digit);
    const t = await handledAt(page, from, 'txtNumero', digit);
    if (t === null) lost++;
    else times.push(t);
  }
  return { times, lost };
}

function stats(values) {
  const v = [...values].sort((a, b) => a - b);
  if (!v.length) return { median: NaN, p95: NaN, n: 0 };
  const at = (q) => v[Math.min(v.length - 1, Math.ceil(q * v.length) - 1)];
  const median = v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
  return { median, p95: at(0.95), n: v.length };
}

async function keysOn(browser, base, program) {
  const digits = Array.from({ length: rounds }, (_, i) => String(i % 10));
  const typed = digits.map((_, i) => [digits[i], digits.slice(0, i + 1).join('')]);
  const url = (name) => (program ? `${base}${name}/` : `${base}bench/plain.html`);
  let page = await open(browser, url('uno'), 'txtNumero');
  const one = await timeKeys(page, 'txtNumero', typed);
  await page.close();
  page = await open(browser, url('cinco'), 'txtTexto');
  // cinco's box takes 40 characters: a letter, then Backspace.
  const steps = [];
  for (let i = 0; i < rounds; i++) steps.push(['a', 'a'], ['Backspace', '', false]);
  const many = await timeKeys(page, 'txtTexto', steps);
  await page.close();
  page = await open(browser, url('cuatro'), 'txtValor');
  const digitsBack = [];
  for (let i = 0; i < rounds; i++) digitsBack.push(['1', '1'], ['Backspace', '', false]);
  const change = await timeKeys(page, 'txtValor', digitsBack);
  await page.close();
  // Nineteen presses a page: the twentieth ends uno's input.
  const press = { times: [], lost: 0 };
  for (let left = rounds; left > 0; left -= 19) {
    page = await open(browser, url('uno'), 'txtNumero');
    const part = await timePresses(page, Math.min(19, left));
    press.times.push(...part.times);
    press.lost += part.lost;
    await page.close();
  }
  return { one, many, change, press };
}

// The program's page opened `opens` times in each way, and the same files fetched as many.
async function openings(browser, base, context) {
  const page = await context.newPage();
  await page.addInitScript(ready);
  await page.goto(`${base}uno/`);
  await page.waitForFunction(() => window.__ready, null, { timeout: 20000 });
  const t = await page.evaluate(() => window.__ready);
  // What the pupil waited for: the page and every file asked for until the window stood.
  const files = await page.evaluate(() => [location.href,
    ...performance.getEntriesByType('resource').filter((e) => e.startTime < window.__ready).map((e) => e.name)]);
  await page.close();
  const fetchPage = await context.newPage();
  await fetchPage.goto(`${base}bench/fetch.html#${encodeURIComponent(JSON.stringify(files))}`);
  await fetchPage.waitForFunction(() => window.__done, null, { timeout: 20000 });
  const [f, bytes] = await fetchPage.evaluate(() => [window.__done, window.__bytes]);
  await fetchPage.close();
  return { page: t, fetch: f, bytes, files: files.length };
}

async function opening(browser, site, cachedSite) {
  const result = {};
  for (const [way, base, fresh] of [['cold', site.url, true], ['warm', site.url, false], ['cached', cachedSite.url, false]]) {
    const page = [];
    const fetched = [];
    let bytes = 0;
    let files = 0;
    let context = fresh ? null : await browser.newContext();
    if (context) await openings(browser, base, context); // the first visit fills the profile
    for (let i = 0; i < opens; i++) {
      if (fresh) context = await browser.newContext();
      const o = await openings(browser, base, context);
      page.push(o.page);
      fetched.push(o.fetch);
      bytes = o.bytes;
      files = o.files;
      if (fresh) await context.close();
    }
    if (!fresh) await context.close();
    result[way] = { page: stats(page), fetch: stats(fetched), bytes, files };
  }
  return result;
}

// The browser's processes now running, by id.
async function processes(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  return processInfo.map((p) => p.id);
}
function pss(pid) {
  try {
    const m = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
    return m ? Number(m[1]) / 1024 : 0;
  } catch {
    return 0; // gone meanwhile
  }
}
const total = async (cdp) => (await processes(cdp)).reduce((sum, pid) => sum + pss(pid), 0);
// What `tabs` tabs of one page add to the whole browser's memory (PSS of all its processes),
// a tab: each tab a profile of its own, as another pupil's would be.
async function memoryOf(browser, cdp, url, tabs = 4) {
  const before = await total(cdp);
  const contexts = [];
  for (let i = 0; i < tabs; i++) {
    const context = await browser.newContext();
    contexts.push(context);
    await (await context.newPage()).goto(url);
  }
  await sleep(2000);
  const after = await total(cdp);
  for (const context of contexts) await context.close();
  await sleep(1000);
  return (after - before) / tabs;
}

const { browser, why } = await launchChromium();
if (!browser) {
  console.error(`bench/page: ${why}`);
  process.exit(1);
}
const extra = { '/bench/fetch.html': fetcher, '/bench/plain.html': plain };
const site = await startSite(sitePath, { extra });
const cachedSite = await startSite(sitePath, { extra, cache: 'public, max-age=3600' });
const ms = (x) => (Number.isFinite(x) ? x.toFixed(2) : '–');
const cell = (s) => `${ms(s.median)} · ${ms(s.p95)}`;
try {
  const load = [loadAverage()];
  const plainKeys = await keysOn(browser, site.url, false);
  const pageKeys = await keysOn(browser, site.url, true);
  load.push(loadAverage());
  const opened = await opening(browser, site, cachedSite);
  load.push(loadAverage());
  const cdp = await browser.newBrowserCDPSession();
  const memory = { page: [], launcher: [] };
  for (let i = 0; i < 3; i++) {
    memory.page.push(await memoryOf(browser, cdp, `${site.url}uno/`));
    memory.launcher.push(await memoryOf(browser, cdp, `${site.url}index.html`));
  }
  load.push(loadAverage());

  const lost = (r) => r.one.lost + r.many.lost + r.change.lost + r.press.lost;
  console.log('| path | key ms, median · p95: one line (uno) | many lines (cinco) | Change handler (cuatro) | press → next key | lost |');
  console.log('|---|---|---|---|---|---|');
  for (const [name, r] of [['plain `<input>`, `<textarea>`, `<button>`', plainKeys], ['the page, its program in the module', pageKeys]]) {
    console.log(`| ${name} | ${cell(stats(r.one.times))} | ${cell(stats(r.many.times))} | ${cell(stats(r.change.times))} | ${cell(stats(r.press.times))} | ${lost(r)} |`);
  }
  console.log();
  console.log(`${rounds} keys or presses timed in each column (in cinco a letter, in cuatro a digit, each followed by an untimed Backspace). Load (1 min) ${load.map((l) => l.toFixed(2)).join(' → ')}.`);
  console.log();
  console.log('| open | page to its window, ms median · p95 | fetching the same files, ms median · p95 | ratio of medians | files · bytes |');
  console.log('|---|---|---|---|---|');
  for (const [way, o] of Object.entries(opened)) {
    console.log(`| ${way} | ${cell(o.page)} | ${cell(o.fetch)} | ${(o.page.median / o.fetch.median).toFixed(2)} | ${o.files} · ${o.bytes} |`);
  }
  console.log();
  console.log(`${opens} openings of uno's page in each way. cold: a fresh browser profile each time; warm: the same profile, every file sent again; cached: the server lets the browser keep them.`);
  console.log();
  const mb = (list) => stats(list).median.toFixed(1);
  console.log(`A tab's memory (what four tabs add to the browser's PSS, all its processes, a tab; median of 3): uno's page ${mb(memory.page)} MB, the launcher ${mb(memory.launcher)} MB.`);
} finally {
  await browser.close();
  await site.close();
  await cachedSite.close();
}
