// A seeded random user on every program's page in Chromium: keys, Tab, presses, clicks, pastes,
// drops, compositions, soft-keyboard inserts, undo and redo, a few at a time without waiting for
// any answer. Once the page is quiet after each burst, the page's boxes, captions, message boxes
// and focus must equal the model's, rebuilt from what the module sends (harness.mjs,
// watchModule); and on every animation frame no box may show a text longer than its limit that
// the model does not hold. A failing seed prints the line that replays it.
//
// Usage: node random_user.mjs SITE PROGRAMS_TSV
// Environment: RANDOM_SEED (first seed, 1), RANDOM_SEEDS (how many, 1), RANDOM_STEPS (steps a
// program, 60), RANDOM_PROGRAM (only that one).
import { readFileSync } from 'node:fs';
import { SKIP, launchChromium, startSite, watchModule } from './harness.mjs';

const [sitePath, programsTsv] = process.argv.slice(2);
const env = process.env;
const firstSeed = Number(env.RANDOM_SEED || 1);
const seeds = Number(env.RANDOM_SEEDS || 1);
const steps = Number(env.RANDOM_STEPS || 60);
const programs = readFileSync(programsTsv, 'utf8').trim().split('\n').map((l) => l.split('\t')[0])
  .filter((p) => !env.RANDOM_PROGRAM || p === env.RANDOM_PROGRAM);

// Runs in the page after watchModule, before the page's own scripts: samples the boxes on every
// animation frame, and sets the model's window beside the page's.
function observer() {
  const model = window.__model;
  const violations = [];
  const composing = new Set();

  const el = (name) => document.querySelector(`[data-control="${CSS.escape(name)}"]`);
  // As the model counts: a line break in a multi-line box is CR LF, two.
  const length = (text, multiline) => text.length + (multiline ? (text.match(/\n/g) || []).length : 0);
  // A composition the browser began with a button focused goes on in the box it last had, whose
  // input events are its only sign: one composition at a time, wherever it is.
  addEventListener('compositionstart', (e) => composing.add(e.target), true);
  addEventListener('input', (e) => {
    if (e.isComposing) composing.add(e.target);
  }, true);
  addEventListener('compositionend', () => composing.clear(), true);
  function sample() {
    for (const [name, c] of model.controls) {
      if (c.kind !== 'textbox' || !(c.maxlength > 0)) continue;
      const box = el(name);
      if (!box || composing.has(box)) continue;
      // What the model holds may stand over a limit set after it; nothing else may.
      if (length(box.value, c.multiline) > c.maxlength && box.value !== c.text && violations.length < 20) {
        violations.push(`${name} mostró ${length(box.value, c.multiline)} caracteres con límite ${c.maxlength}: ${JSON.stringify(box.value.slice(0, 80))}`);
      }
    }
    requestAnimationFrame(sample);
  }
  requestAnimationFrame(sample);

  // The model's window once every action sent has been taken, and the page's, side by side.
  const signs = (text) => text.replace(/\r/g, '\u240D').replace(/\n/g, '\u240A');
  function views() {
    const want = {};
    const got = {};
    const boxes = model.boxes;
    for (const [name, c] of model.controls) {
      const shown = el(name);
      if (c.kind === 'textbox') {
        want[name] = c.text;
        got[name] = shown ? shown.value : '(falta)';
      } else if (c.kind === 'label') {
        want[name] = signs(c.caption ?? '');
        got[name] = shown ? shown.textContent : '(falta)';
      } else if (c.kind === 'button') {
        want[name] = c.caption ?? '';
        got[name] = shown ? shown.textContent : '(falta)';
      }
    }
    const dialogs = [...document.querySelectorAll('dialog[data-message-box]')];
    want['(cuadros)'] = boxes.map((b) => `${b.box}: ${b.message}`).join(' | ');
    got['(cuadros)'] = dialogs.map((d) => {
      const text = d.querySelector('.message')?.textContent ?? d.textContent;
      return `${d.dataset.messageBox}: ${text}`;
    }).join(' | ');
    const active = document.activeElement;
    const top = dialogs[dialogs.length - 1];
    want['(foco)'] = boxes.length ? `cuadro ${boxes[boxes.length - 1].box}` : model.focus;
    if (!document.hasFocus()) got['(foco)'] = '(fuera de la página)';
    // A message box's focus is on its one button, as on the desktop: Enter and Space press it.
    else if (top && top.contains(active) && active.tagName === 'BUTTON') got['(foco)'] = `cuadro ${top.dataset.messageBox}`;
    else if (top && top.contains(active)) got['(foco)'] = `cuadro ${top.dataset.messageBox}, fuera de su botón`;
    else got['(foco)'] = active?.dataset?.control ?? null;
    return { want, got };
  }

  window.__randomUser = {
    // Quiet: no message either way for a while (the module answers each action before it
    // returns; a timer's tick comes on its own).
    quietFor: () => performance.now() - model.last,
    ready: () => model.controls.size > 0,
    ended: () => model.ended,
    form: () => model.order.map((n) => {
      const c = model.controls.get(n);
      return { name: n, kind: c.kind, multiline: !!c.multiline };
    }),
    differences() {
      const { want, got } = views();
      return Object.keys(want).filter((k) => want[k] !== got[k])
        .map((k) => `${k}: la página muestra ${JSON.stringify(got[k])}, el modelo tiene ${JSON.stringify(want[k])}`);
    },
    violations: () => violations.slice(),
    // What the page delivered, by type: that the steps reached the module as the actions meant.
    actions: () => Object.entries(model.delivered).sort().map(([t, n]) => `${t} ${n}`).join(', '),
  };
}

// mulberry32: small, seeded, the same on every machine.
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const seedOf = (seed, program) => [...program].reduce((h, ch) => Math.imul(h ^ ch.charCodeAt(0), 16777619), seed * 2654435761);

// One step, drawn from the seed and the form alone, so that a seed replays the same steps.
function drawStep(rnd, form) {
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  const boxes = form.filter((c) => c.kind === 'textbox');
  const chars = '0123456789-abcxyz ñÁ.';
  const text = (max) => Array.from({ length: 1 + Math.floor(rnd() * max) }, () => pick(chars)).join('');
  const pasted = () => pick([
    () => text(8),
    () => text(60),
    () => `${text(4)}\n${text(4)}`,
    () => `${text(3)}\r\n${text(3)}`,
    () => `${text(3)}\u2028${text(3)}`,
    () => String(Math.floor(rnd() * 200) - 100),
  ])();
  const r = rnd();
  const table = [
    [0.28, () => ({ do: 'type', text: pick(chars) })],
    [0.36, () => ({ do: 'key', key: pick(['Backspace', 'Delete', 'ArrowLeft', 'ArrowRight', 'Home', 'End']) })],
    [0.41, () => ({ do: 'key', key: pick(['Enter', 'Space', 'Escape']) })],
    [0.52, () => ({ do: 'key', key: rnd() < 0.75 ? 'Tab' : 'Shift+Tab' })],
    [0.62, () => ({ do: 'click', control: pick(form).name })],
    [0.64, () => ({ do: 'background' })],
    [0.71, () => ({ do: 'paste', text: pasted() })],
    [0.76, () => ({ do: 'drop', from: pick(boxes)?.name, to: pick(boxes)?.name, part: rnd(), at: rnd() })],
    [0.82, () => ({ do: 'compose', steps: pick([['n', 'ni', 'nih', 'niha', 'nihao'], ['k', 'ka'], ['x']]), commit: pick(['你好', '日本語', 'か', 'ñ']) })],
    [0.88, () => ({ do: 'insert', text: pick(['hola', 'abcde', 'adios', '12', text(12)]) })],
    [0.96, () => ({ do: 'key', key: pick(['Control+Z', 'Control+Z', 'Control+Y', 'Control+Shift+Z']) })],
    [1.01, () => ({ do: 'key', key: 'Control+A' })],
  ];
  return table.find(([upTo]) => r < upTo)[1]();
}

async function perform(page, cdp, step) {
  const at = (name) => page.locator(`[data-control="${name}"]`);
  switch (step.do) {
    case 'key':
      await page.keyboard.press(step.key);
      break;
    case 'type':
      await page.keyboard.type(step.text);
      break;
    case 'click': {
      const box = await at(step.control).boundingBox();
      if (box) await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      break;
    }
    case 'background': {
      // A corner of the window's client area, where no control is drawn.
      const client = await page.locator('#client').boundingBox();
      if (client) await page.mouse.click(client.x + client.width - 2, client.y + client.height - 2);
      break;
    }
    case 'paste':
      // The clipboard takes a text only while the page has the focus; where the page has lost
      // it, the check after the burst says so.
      if (await page.evaluate((t) => navigator.clipboard.writeText(t).then(() => true, () => false), step.text)) {
        await page.keyboard.press('Control+V');
      }
      break;
    case 'drop': {
      if (!step.from || !step.to) break;
      // Select the first part of the source box's text and drag it from its first character.
      const source = await at(step.from).evaluate((el, part) => {
        if (!el.value || el.disabled || el.hidden) return null;
        const n = Math.max(1, Math.round(part * el.value.length));
        el.scrollLeft = 0;
        el.scrollTop = 0;
        el.setSelectionRange(0, n);
        const r = el.getBoundingClientRect();
        const style = getComputedStyle(el);
        return { x: r.x + parseFloat(style.paddingLeft) + parseFloat(style.borderLeftWidth) + 2,
          y: r.y + parseFloat(style.paddingTop) + parseFloat(style.borderTopWidth) + parseFloat(style.fontSize) / 2 };
      }, step.part);
      const target = await at(step.to).boundingBox();
      if (!source || !target) break;
      await page.mouse.move(source.x, source.y);
      await page.mouse.down();
      await page.mouse.move(source.x + 8, source.y + 2, { steps: 2 });
      await page.mouse.move(target.x + 4 + step.at * (target.width - 8), target.y + target.height / 2, { steps: 3 });
      await page.mouse.up();
      break;
    }
    case 'compose':
      for (const t of step.steps) await cdp.send('Input.imeSetComposition', { text: t, selectionStart: t.length, selectionEnd: t.length });
      await cdp.send('Input.insertText', { text: step.commit });
      break;
    case 'insert':
      await cdp.send('Input.insertText', { text: step.text });
      break;
  }
}

const describe = (s) => {
  if (s.do === 'key') return `tecla ${s.key}`;
  if (s.do === 'type') return `escribir ${JSON.stringify(s.text)}`;
  if (s.do === 'click') return `clic en ${s.control}`;
  if (s.do === 'background') return 'clic en el fondo';
  if (s.do === 'paste') return `pegar ${JSON.stringify(s.text)}`;
  if (s.do === 'drop') return `arrastrar de ${s.from} (${s.part.toFixed(2)}) a ${s.to} (${s.at.toFixed(2)})`;
  if (s.do === 'compose') return `componer ${s.steps.join('→')} y confirmar ${s.commit}`;
  return `insertar ${JSON.stringify(s.text)}`;
};

async function quiet(page, ms) {
  const end = Date.now() + 10000;
  while (Date.now() < end) {
    if ((await page.evaluate(() => window.__randomUser.quietFor())) >= ms) return;
    await new Promise((r) => setTimeout(r, 10));
  }
}

// Runs one seed on one program; returns what went wrong, or what the page sent.
async function run(browser, url, program, seed) {
  const context = await browser.newContext();
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(url).origin });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e.stack || e)));
  await page.addInitScript(watchModule);
  await page.addInitScript(observer);
  const cdp = await context.newCDPSession(page);
  try {
    await page.goto(url + program + '/');
    await page.waitForFunction(() => window.__randomUser?.ready(), null, { timeout: 10000 });
    const form = await page.evaluate(() => window.__randomUser.form());
    const rnd = random(seedOf(seed, program));
    const done = [];
    const settle = 60;
    while (done.length < steps) {
      const burst = Math.min(steps - done.length, 1 + Math.floor(rnd() * 5));
      let wrong = [];
      try {
        for (let i = 0; i < burst; i++) {
          const step = drawStep(rnd, form);
          done.push(step);
          await perform(page, cdp, step);
        }
        await quiet(page, settle);
      } catch (error) {
        wrong.push(`el paso falló: ${String(error.message).split('\n')[0]}`);
      }
      // The page may still be drawing the last answer: give it a moment before it counts.
      for (let tries = 0; !wrong.length; tries++) {
        wrong = await page.evaluate(() => [
          ...(window.__randomUser.ended() ? [`la sesión terminó: ${window.__randomUser.ended()}`] : []),
          ...window.__randomUser.differences(),
          ...window.__randomUser.violations(),
        ]);
        if (!wrong.length || tries === 9) break;
        wrong = [];
        await new Promise((r) => setTimeout(r, 50));
      }
      wrong.push(...errors);
      if (wrong.length) {
        return [
          ...wrong,
          `tras ${done.length} pasos; los últimos:`,
          ...done.slice(-12).map((s, i) => `  ${done.length - Math.min(12, done.length) + i + 1}. ${describe(s)}`),
          `repetir: RANDOM_SEED=${seed} RANDOM_PROGRAM=${program} RANDOM_STEPS=${done.length}` +
            ` web/tests/random_user ${sitePath} ${programsTsv}`,
        ].join('\n');
      }
    }
    return { sent: await page.evaluate(() => window.__randomUser.actions()) };
  } finally {
    await context.close();
  }
}

const { browser, why } = await launchChromium();
if (!browser) {
  console.log(`OMITIDA: ${why}.`);
  process.exit(SKIP);
}
const site = await startSite(sitePath);
let failed = 0;
try {
  for (let seed = firstSeed; seed < firstSeed + seeds; seed++) {
    for (const program of programs) {
      const started = Date.now();
      const result = await run(browser, site.url, program, seed);
      if (typeof result === 'string') {
        failed++;
        console.log(`FALLA ${program}, semilla ${seed}\n${result}`);
      } else {
        console.log(`ok    ${program}, semilla ${seed}: ${steps} pasos (${Date.now() - started} ms; enviado: ${result.sent})`);
      }
    }
  }
} finally {
  await browser.close();
  await site.close();
}
process.exit(failed ? 1 : 0);
