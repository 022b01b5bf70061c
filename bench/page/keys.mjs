// The page's answer to a student's keys, in headless Chromium, through a relay that adds a
// round trip, against a plain <input> that talks to nobody:
//   key:    from a key's keydown to its character in the box (uno's number box; cuatro's
//           VALOR NUMERICO, whose Change has a handler), a key at a time on a quiet page;
//   press:  from Space on GUARDAR NUMERO to the next key's character in the box its handler
//           focused, the key sent right after the press without waiting for any answer;
//   lost:   keys typed without waiting (a burst of digits, and uno's twenty numbers each
//           followed by Tab and Space) that the box or the program's counts do not show, or
//           show out of order.
// "Shown" is the moment the box's value holds the character: the browser's own edit (its
// input event) or the page's script setting it; painting comes after both alike.
// Usage: node keys.mjs SERVER [ROUNDS] — prints a Markdown table on stdout.
import { launchChromium, loadAverage, startServerBehindRelay } from '../../web/tests/harness.mjs';

const [serverPath, roundsArg] = process.argv.slice(2);
const rounds = Number(roundsArg || 40);
const roundTrips = [0, 50, 300];

// Records every keydown and every change of a box's value, with the page's own clock.
const hooks = () => {
  const keys = [];
  const values = [];
  window.__bench = { keys, values };
  const note = (el) => {
    if (el?.dataset?.control) values.push({ t: performance.now(), box: el.dataset.control, value: el.value });
  };
  for (const proto of [HTMLInputElement.prototype, HTMLTextAreaElement.prototype]) {
    const value = Object.getOwnPropertyDescriptor(proto, 'value');
    Object.defineProperty(proto, 'value', {
      ...value,
      set(v) {
        value.set.call(this, v);
        note(this);
      },
    });
    const setRangeText = proto.setRangeText;
    proto.setRangeText = function (...args) {
      const out = setRangeText.apply(this, args);
      note(this);
      return out;
    };
  }
  addEventListener('input', (e) => note(e.target), true);
  addEventListener('keydown', (e) => keys.push({ t: e.timeStamp, key: e.key }), true);
};

// The plain counterpart of uno: the same boxes and buttons by the same names, its handler
// (count the number, clear the box, focus it) run in the page itself.
const plainUno = `<!doctype html><meta charset="utf-8"><title>plain</title>
<input data-control="txtNumero" autofocus><button data-control="cmdGuardar">GUARDAR</button>
<button data-control="Command1">MOSTRAR</button>
<span data-control="lblEntero"></span><span data-control="lblNegativo"></span><span data-control="lblNeutro"></span>
<input data-control="txtValor">
<script>
  const q = (n) => document.querySelector('[data-control="' + n + '"]');
  const count = { pos: 0, neg: 0, zero: 0 };
  q('cmdGuardar').addEventListener('click', () => {
    const n = parseInt(q('txtNumero').value, 10) || 0;
    if (n > 0) count.pos++; else if (n < 0) count.neg++; else count.zero++;
    q('txtNumero').value = '';
    q('txtNumero').focus();
  });
  q('Command1').addEventListener('click', () => {
    q('lblEntero').textContent = count.pos;
    q('lblNegativo').textContent = count.neg;
    q('lblNeutro').textContent = count.zero;
  });
</script>`;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const box = (page, name) => page.locator(`[data-control="${name}"]`);
const focusedName = (page) => page.evaluate(() => document.activeElement?.dataset?.control ?? null);

// Resolves once the box shows `text`; false after `timeout`.
async function shows(page, name, text, timeout) {
  try {
    await page.waitForFunction(([n, v]) => document.querySelector(`[data-control="${n}"]`)?.value === v,
      [name, text], { timeout, polling: 'raf' });
    return true;
  } catch {
    return false;
  }
}

// From the keydown numbered `from` to the first moment after it the box held `text`.
function elapsed(page, from, name, text) {
  return page.evaluate(([from, name, text]) => {
    const start = window.__bench.keys[from]?.t;
    const seen = window.__bench.values.find((v) => v.t >= start && v.box === name && v.value === text);
    return start === undefined || !seen ? null : seen.t - start;
  }, [from, name, text]);
}
const keyCount = (page) => page.evaluate(() => window.__bench.keys.length);

async function open(browser, where) {
  const page = await browser.newPage();
  await page.addInitScript(hooks);
  if (where.plain) {
    await page.goto(`data:text/html,${encodeURIComponent(plainUno)}`);
    await box(page, where.focus).focus();
  } else {
    await page.goto(where.url);
  }
  await page.waitForFunction((n) => document.activeElement?.dataset?.control === n, where.focus, { timeout: 10000 });
  return page;
}

// A key at a time, each on a quiet page: [key, the box's text expected after it, timed?].
async function timeKeys(page, name, steps, settle) {
  const times = [];
  let lost = 0;
  for (const [key, expect, timed = true] of steps) {
    const from = await keyCount(page);
    await page.keyboard.press(key);
    if (!(await shows(page, name, expect, 3000 + settle))) lost++;
    else if (timed) times.push(await elapsed(page, from, name, expect));
    await sleep(settle);
  }
  return { times: times.filter((t) => t !== null), lost };
}

// Tab to GUARDAR NUMERO, then Space and the next digit at once.
async function timePresses(page, count, settle) {
  const times = [];
  let lost = 0;
  for (let i = 0; i < count; i++) {
    const digit = String((i % 9) + 1);
    await page.keyboard.press('Tab');
    await sleep(settle);
    const from = await keyCount(page);
    await page.keyboard.press(' ');
    await page.keyboard.press(digit);
    if (await shows(page, 'txtNumero', digit, 3000 + settle) && (await focusedName(page)) === 'txtNumero') {
      times.push(await elapsed(page, from, 'txtNumero', digit));
    } else {
      lost++;
    }
    await sleep(settle);
  }
  return { times: times.filter((t) => t !== null), lost };
}

// Keys whose order shows: what is missing, and what stands out of its place.
function compare(expected, shown) {
  const pool = [...shown];
  let missing = 0;
  for (const ch of expected) {
    const at = pool.indexOf(ch);
    if (at < 0) missing++;
    else pool.splice(at, 1);
  }
  // The longest run of `shown` in the order typed; the rest of what arrived is out of order.
  const a = [...expected];
  const b = [...shown];
  const lcs = Array.from({ length: a.length + 1 }, () => new Array(b.length + 1).fill(0));
  for (let i = 1; i <= a.length; i++) {
    for (let j = 1; j <= b.length; j++) {
      lcs[i][j] = a[i - 1] === b[j - 1] ? lcs[i - 1][j - 1] + 1 : Math.max(lcs[i - 1][j], lcs[i][j - 1]);
    }
  }
  return { lost: missing, reordered: a.length - missing - lcs[a.length][b.length] };
}

// A burst of digits typed without waiting.
async function burst(page, settle) {
  const typed = '31415926535897932384';
  await page.keyboard.type(typed);
  await sleep(settle + 300);
  return compare(typed, await box(page, 'txtNumero').inputValue());
}

// uno's twenty numbers, each followed by Tab and Space, with no wait at all; then MOSTRAR DATOS.
// A number lost or cut changes the counts.
async function twenty(page, settle) {
  const numbers = ['5', '-3', '0', '12', '-7', '8', '0', '-1', '4', '9', '-22', '0', '6', '-5', '3', '2', '-8', '0', '7', '1'];
  for (const n of numbers) {
    await page.keyboard.type(n);
    await page.keyboard.press('Tab');
    await page.keyboard.press(' ');
  }
  const want = [numbers.filter((n) => Number(n) > 0).length, numbers.filter((n) => Number(n) < 0).length,
    numbers.filter((n) => Number(n) === 0).length].map(String);
  // Each Tab and each press may wait a round trip for its answer before the next key goes.
  const patience = 5000 + numbers.length * 3 * settle;
  try {
    await box(page, 'Command1').click({ timeout: patience });
  } catch {
    return { lost: numbers.length, reordered: 0 };
  }
  let got = null;
  const end = Date.now() + patience;
  while (Date.now() < end) {
    got = await Promise.all(['lblEntero', 'lblNegativo', 'lblNeutro'].map((n) => box(page, n).textContent()));
    if (got.every((t) => t !== '')) break;
    await sleep(20);
  }
  // Each count off by k is k numbers that went elsewhere.
  const off = got.reduce((sum, t, i) => sum + Math.abs(Number(t) - Number(want[i])), 0) / 2;
  return { lost: Math.ceil(off), reordered: 0 };
}

function stats(values) {
  const v = [...values].sort((a, b) => a - b);
  if (!v.length) return { median: NaN, p95: NaN, n: 0 };
  const at = (q) => v[Math.min(v.length - 1, Math.ceil(q * v.length) - 1)];
  const median = v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
  return { median, p95: at(0.95), n: v.length };
}

async function measure(browser, where, settle) {
  const load = [loadAverage()];
  const digits = Array.from({ length: rounds }, (_, i) => String(i % 10));
  const typed = digits.map((_, i) => [digits[i], digits.slice(0, i + 1).join('')]);

  let page = await open(browser, { ...where, url: `${where.base}uno`, focus: 'txtNumero' });
  const key = await timeKeys(page, 'txtNumero', typed, settle);
  await page.close();

  // cuatro's VALOR NUMERICO: a digit, timed, then Backspace, so that the number stays small.
  page = await open(browser, { ...where, url: `${where.base}cuatro`, focus: 'txtValor' });
  const steps = [];
  for (let i = 0; i < rounds; i++) steps.push(['1', '1'], ['Backspace', '', false]);
  const change = await timeKeys(page, 'txtValor', steps, settle);
  await page.close();

  // Nineteen presses a session: the twentieth ends uno's input.
  const press = { times: [], lost: 0 };
  for (let left = rounds; left > 0; left -= 19) {
    page = await open(browser, { ...where, url: `${where.base}uno`, focus: 'txtNumero' });
    const part = await timePresses(page, Math.min(19, left), settle);
    press.times.push(...part.times);
    press.lost += part.lost;
    await page.close();
  }

  page = await open(browser, { ...where, url: `${where.base}uno`, focus: 'txtNumero' });
  const b = await burst(page, settle);
  await page.close();
  page = await open(browser, { ...where, url: `${where.base}uno`, focus: 'txtNumero' });
  const t = await twenty(page, settle);
  await page.close();
  load.push(loadAverage());
  return {
    key: stats(key.times),
    change: stats(change.times),
    press: stats(press.times),
    // Keys a key at a time, presses, the burst of digits, the twenty numbers.
    lost: [key.lost + change.lost, press.lost, b.lost, t.lost],
    reordered: b.reordered + t.reordered,
    load,
  };
}

const { browser, why } = await launchChromium();
if (!browser) {
  console.error(`bench/page: ${why}`);
  process.exit(1);
}
const server = await startServerBehindRelay(serverPath);
const rows = [];
const ms = (x) => (Number.isFinite(x) ? x.toFixed(2) : '–');
const cell = (s) => `${ms(s.median)} · ${ms(s.p95)}`;
const row = (name, r) =>
  `| ${name} | ${cell(r.key)} | ${cell(r.change)} | ${cell(r.press)} | ${r.lost.join(' · ')} | ${r.reordered} | ${r.load.map((l) => l.toFixed(2)).join(' → ')} |`;
try {
  rows.push(row('plain `<input>`, no network', await measure(browser, { plain: true }, 20)));
  for (const rtt of roundTrips) {
    server.relay.setDelay(rtt / 2);
    rows.push(row(`page, ${rtt} ms round trip`, await measure(browser, { base: server.url }, rtt + 60)));
  }
} finally {
  await browser.close();
  await server.stop();
}
console.log('| path | key → shown ms, median · p95 (uno) | same, box with a Change handler (cuatro) | press → next key shown ms, median · p95 | lost: keys · presses · burst · twenty numbers | reordered | load (1 min) |');
console.log('|---|---|---|---|---|---|---|');
for (const r of rows) console.log(r);
console.log();
console.log(`${rounds} keys or presses timed in each column (in cuatro a digit, each followed by an untimed Backspace); lost: of the ${rounds * 3} keys a key at a time, the ${rounds} keys after a press, a burst of 20 digits, and uno's twenty numbers (numbers miscounted).`);
