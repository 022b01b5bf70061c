// What a screen reader and a phone make of the pages: the names in the accessibility tree (the
// window, frames, message boxes, the bar), F6 between the bar and the window, the launcher's
// focus on the program just left, and every page legible and tappable on a 360 px phone.
// Usage: node page_access.mjs SITE PROGRAMS_TSV FORMS_CONTROLS SHOTS_DIR [CASE...]
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { SKIP, changeModule, eventually, launchChromium, startSite } from './harness.mjs';

const [sitePath, programsTsv, formsControls, shots, ...only] = process.argv.slice(2);
const programs = readFileSync(programsTsv, 'utf8').trim().split('\n').map((line) => line.split('\t')[0]);

// The desktop window's title, as the form table gives it.
function desktopTitle(name) {
  const rows = execFileSync(formsControls, [name], { encoding: 'utf8' }).split('\n').map((l) => l.split('\t'));
  return rows.find((row) => row[0] === 'window')[1];
}

const PHONE = { viewport: { width: 360, height: 740 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// The accessibility tree as Chromium gives it to a screen reader: each node that is not ignored,
// with its role, name, description and the roles and names of the nodes it is inside.
async function axTree(page) {
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  await cdp.detach();
  const byId = new Map(nodes.map((n) => [n.nodeId, n]));
  const out = [];
  for (const n of nodes) {
    if (n.ignored) continue;
    const inside = [];
    for (let up = byId.get(n.parentId); up; up = byId.get(up.parentId)) {
      if (!up.ignored) inside.push(`${up.role?.value} ${up.name?.value ?? ''}`.trim());
    }
    out.push({ role: n.role?.value, name: n.name?.value ?? '', description: n.description?.value ?? '', inside });
  }
  return out;
}
const withRole = (tree, role) => tree.filter((n) => n.role === role);

const ready = (page) => page.waitForSelector('#window[data-ready]');
const focused = (page) => page.evaluate(() => {
  const el = document.activeElement;
  return el?.dataset.control ?? (el?.closest('#bar') ? `bar:${el.textContent}` : el?.tagName ?? null);
});
async function expectFocus(page, expected) {
  await eventually(async () => assert.equal(await focused(page), expected));
}

// The smallest text and the smallest control on the page as drawn, in CSS px: each text's font
// size through every zoom and scale it is drawn at; each control's box as the finger meets it.
// Texts hidden for the eye alone (a screen reader's hints) are not read by it.
function measure() {
  const scaleY = (el) => {
    let s = el.currentCSSZoom ?? 1;
    for (let a = el; a; a = a.parentElement) {
      const t = getComputedStyle(a).transform;
      if (t && t !== 'none') {
        const m = new DOMMatrix(t);
        s *= Math.hypot(m.m21, m.m22);
      }
    }
    return s;
  };
  const shown = (el) => el.checkVisibility({ visibilityProperty: true }) &&
    !el.closest('.live') && el.getBoundingClientRect().width > 1;
  let text = { size: Infinity, what: null };
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const el = node.parentElement;
    if (!node.data.trim() || !el || !shown(el)) continue;
    const size = parseFloat(getComputedStyle(el).fontSize) * scaleY(el);
    if (size < text.size) text = { size, what: node.data.trim().slice(0, 30) };
  }
  let target = { size: Infinity, what: null };
  for (const el of document.querySelectorAll('a[href], button, input, textarea, select')) {
    if (!shown(el)) continue;
    const r = el.getBoundingClientRect();
    const size = Math.min(r.width, r.height);
    if (size < target.size) target = { size, what: el.dataset.control ?? el.textContent.trim() };
  }
  const win = document.getElementById('window');
  const box = win?.getBoundingClientRect();
  return { text, target, window: win && { left: box.left, right: box.right, inside: win.scrollWidth, shows: win.clientWidth },
    width: innerWidth, screen: visualViewport.width, scrollWidth: document.documentElement.scrollWidth,
    scale: visualViewport.scale };
}

// A finger swiping the window sideways, over its caption, as far as it goes.
async function swipe(page, distance) {
  const title = await page.locator('#title').boundingBox();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.synthesizeScrollGesture', { x: title.x + title.width / 2, y: title.y + title.height / 2,
    xDistance: distance, yDistance: 0, speed: 4000 });
  await cdp.detach();
}

function legible(where, m) {
  assert.ok(m.text.size >= 12 - 1e-6, `${where}: el texto más pequeño, «${m.text.what}», mide ${m.text.size} px`);
  assert.ok(m.target.size >= 24 - 1e-6, `${where}: el control más pequeño, «${m.target.what}», mide ${m.target.size} px`);
}

const HINT = /F6 y Mayúsculas\+F6/;

// Back at the launcher, by the bar's link and by Back, the program just left is the one chosen;
// `at(name)` is a program's page, at('') the launcher.
async function backToLauncher(browser, at) {
  const chosen = (page) => page.evaluate(() => document.activeElement?.dataset.program ?? null);
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(at(''));
  await eventually(async () => assert.equal(await chosen(page), programs[0]));
  // Open the third, come back by the bar's link from the keyboard.
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await ready(page);
  await page.keyboard.press('F6');
  await expectFocus(page, 'bar:Lista de ejercicios');
  await page.keyboard.press('Enter');
  await eventually(async () => assert.equal(await chosen(page), programs[2]));
  assert.deepEqual(await page.$$eval('a[data-program][tabindex="0"]', (a) => a.map((l) => l.dataset.program)), [programs[2]]);
  // The next one, and back with the browser's Back.
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await ready(page);
  await page.goBack();
  await eventually(async () => assert.equal(await chosen(page), programs[3]));
  // A program opened by its address, then its link.
  await page.goto(at(programs[5]));
  await ready(page);
  await page.getByRole('link', { name: 'Lista de ejercicios' }).click();
  await eventually(async () => assert.equal(await chosen(page), programs[5]));
  await context.close();
  // Where the tab keeps nothing, the link's fragment says it.
  const fresh = await browser.newPage();
  await fresh.goto(`${at('')}#${programs[6]}`);
  await eventually(async () => assert.equal(await chosen(fresh), programs[6]));
  await fresh.close();
}

const cases = [
  ['la ventana, la barra y los cuadros, por sus nombres', async ({ browser, url }) => {
    for (const name of programs) {
      const page = await browser.newPage();
      await page.goto(url + name + '/');
      await ready(page);
      // How to reach the bar is said once the window has its focus, in a polite live region of
      // its own, which describes the bar and the window too.
      await eventually(async () => assert.match(await page.locator('#panes[aria-live="polite"]').textContent(), HINT));
      const tree = await axTree(page);
      // The window: a region named by its caption as the desktop's title gives it, with the
      // window's controls inside; the bar: a navigation landmark with the bar's controls.
      const title = desktopTitle(name);
      const regions = withRole(tree, 'region');
      assert.deepEqual(regions.map((n) => n.name), [title], name);
      assert.match(regions[0].description, HINT, name);
      const nav = withRole(tree, 'navigation');
      assert.deepEqual(nav.map((n) => n.name), ['Barra de la página'], name);
      assert.match(nav[0].description, HINT, name);
      const controls = tree.filter((n) => ['textbox', 'button', 'link'].includes(n.role));
      for (const n of controls) {
        const pane = ['Lista de ejercicios', 'Empezar de nuevo'].includes(n.name)
          ? 'navigation Barra de la página' : `region ${title}`;
        assert.ok(n.inside.includes(pane), `${name}: ${n.role} «${n.name}» dentro de ${n.inside.join(' < ')}`);
      }
      assert.ok(controls.length > 2, name);
      // A frame without a caption is no group: a reader would name it with nothing.
      assert.deepEqual(withRole(tree, 'group').filter((n) => !n.name).map((n) => n.inside[0]), [], name);
      await page.close();
    }
  }],

  ['un marco con título es un grupo con ese nombre (uno, con el título puesto en el camino)', async ({ browser, url }) => {
    // No program of ours gives a frame a caption: the form is rewritten on its way from the module,
    // and a later update takes it away again.
    const page = await browser.newPage();
    await changeModule(page, (forms) => {
      const start = forms.start;
      forms.start = (options) => {
        window.__toPage = options.send;
        start.call(forms, { ...options, send: (message) => {
          if (message.type === 'form') {
            const first = message.controls.find((c) => c.kind === 'frame');
            first.caption = 'DATOS';
            window.__frame = first.name;
          }
          options.send(message);
        } });
      };
    });
    await page.goto(url + 'uno/');
    await ready(page);
    const groups = withRole(await axTree(page), 'group');
    assert.deepEqual(groups.map((n) => n.name), ['DATOS']);
    const inside = (await axTree(page)).filter((n) => n.inside.includes('group DATOS')).map((n) => n.role);
    assert.ok(inside.includes('textbox'), `inside the frame: ${inside}`);
    // Its caption set to nothing, as a program could: no group left.
    await page.evaluate(() => window.__toPage({ type: 'update', changes: [{ op: 'caption', control: window.__frame, value: '' }] }));
    await eventually(async () => assert.deepEqual(withRole(await axTree(page), 'group'), []));
    await page.close();
  }],

  ['los cuadros de mensaje se llaman como en el escritorio', async ({ browser, url }) => {
    // The desktop's box takes the program's name as its title, and a reader reads it by that.
    for (const [name, typed, message] of [
      ['dos', '16384', 'Error 6 en tiempo de ejecución:\nDesbordamiento'],
      ['ocho', '97', 'si es primo'],
    ]) {
      const page = await browser.newPage();
      await page.goto(url + name + '/');
      await ready(page);
      await expectFocus(page, 'txtNumero');
      await page.keyboard.type(typed);
      await page.keyboard.press('Tab');
      await page.keyboard.press('Enter');
      await eventually(async () => assert.equal(await page.locator('dialog[data-message-box]').count(), 1));
      const boxes = withRole(await axTree(page), 'alertdialog');
      // The message read as one run of text, its line break a space.
      assert.deepEqual(boxes.map((n) => [n.name, n.description]), [[name, message.replace('\n', ' ')]]);
      // F6 does not leave a modal box for the bar, as on the desktop.
      await page.keyboard.press('F6');
      await page.keyboard.press('Shift+F6');
      assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Aceptar');
      await page.close();
    }
  }],

  ['F6 y Mayúsculas+F6 entre la barra y la ventana; Tab sigue al modelo en la ventana', async ({ browser, url }) => {
    const page = await browser.newPage();
    await page.goto(url + 'dos/');
    await ready(page);
    await expectFocus(page, 'txtNumero');
    await page.keyboard.type('7');
    await page.keyboard.press('Tab');
    await expectFocus(page, 'cmdGenerar');
    // Into the bar at its first control, on through it by Tab, and from its last on into the
    // window where the model has the focus (not the first control of the page's order).
    await page.keyboard.press('F6');
    await expectFocus(page, 'bar:Lista de ejercicios');
    await page.keyboard.press('Tab');
    await expectFocus(page, 'bar:Empezar de nuevo');
    await page.keyboard.press('Tab');
    await expectFocus(page, 'cmdGenerar');
    // Each pane keeps where its focus was; Shift+F6 goes back as F6 does, there being two.
    await page.keyboard.press('Shift+F6');
    await expectFocus(page, 'bar:Empezar de nuevo');
    await page.keyboard.press('F6');
    await expectFocus(page, 'cmdGenerar');
    // In the window Tab keeps the model's order and never reaches the bar.
    const seen = [];
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press('Tab');
      await eventually(async () => assert.notEqual(await focused(page), seen.at(-1) ?? 'cmdGenerar'));
      seen.push(await focused(page));
    }
    assert.deepEqual(seen, ['txtNumero', 'cmdGenerar', 'txtNumero', 'cmdGenerar']);
    // "Empezar de nuevo" from the keyboard, the table made: the fresh window takes the focus.
    await page.keyboard.press('Space');
    await expectFocus(page, 'cmdRegenerar');
    await page.keyboard.press('F6');
    await expectFocus(page, 'bar:Empezar de nuevo');
    await page.keyboard.press('Enter');
    await eventually(async () => assert.equal(await page.locator('[data-control="Label17(0)"]').textContent(), ''));
    await expectFocus(page, 'txtNumero');
    await page.close();
  }],

  ['un cuadro que se abre con el alumno en la barra le devuelve a la barra (seis)', async ({ browser, url }) => {
    // seis's timer opens its box at the limit while the pupil is in the bar: the box takes the
    // focus, and once closed the focus is where the pupil was, not pulled into the window.
    const page = await browser.newPage();
    await page.goto(url + 'seis/');
    await ready(page);
    await expectFocus(page, 'txtNumero');
    await page.keyboard.type('1');
    await page.keyboard.press('Tab');
    await expectFocus(page, 'cmdMostrar');
    await page.keyboard.press('Space');
    await page.keyboard.press('F6');
    await expectFocus(page, 'bar:Lista de ejercicios');
    await eventually(async () => assert.equal(await page.locator('dialog[data-message-box]').count(), 1), 5000);
    await expectFocus(page, 'BUTTON');
    await page.keyboard.press('Enter');
    await expectFocus(page, 'bar:Lista de ejercicios');
    await page.keyboard.press('F6');
    await expectFocus(page, 'cmdMostrar');
    await page.close();
  }],

  ['de vuelta al lanzador, el foco en el programa que se dejó', async ({ browser, url }) => {
    await backToLauncher(browser, (name) => url + (name ? name + '/' : ''));
  }],

  ['de vuelta al lanzador, también con la carpeta abierta como archivos', async ({ browser }) => {
    const folder = pathToFileURL(sitePath).href.replace(/\/?$/, '/');
    await backToLauncher(browser, (name) => folder + (name ? name + '/' : '') + 'index.html');
  }],

  ['en un teléfono de 360 px: ningún texto bajo 12 px ni control bajo 24 × 24, y de lado', async ({ browser, url }) => {
    mkdirSync(shots, { recursive: true });
    for (const name of ['', ...programs]) {
      const where = name || 'el lanzador';
      const context = await browser.newContext(PHONE);
      const page = await context.newPage();
      await page.goto(url + name + '/');
      if (name) await ready(page);
      await page.evaluate(() => document.fonts.ready);
      const m = await page.evaluate(measure);
      console.log(`      ${where}: texto ${m.text.size.toFixed(1)} px («${m.text.what}»), ` +
        `control ${m.target.size.toFixed(1)} px («${m.target.what}»)`);
      legible(where, m);
      // The page is laid out at the screen's width and shown at its own scale: never wider
      // than the phone, which would lay it out wider and open a box off the middle of the screen.
      assert.deepEqual([m.width, m.screen, m.scale, m.scrollWidth], [360, 360, 1, 360], where);
      if (name) {
        // The window on the screen; where its inside is wider, a swipe reaches its right edge.
        assert.ok(m.window.left >= 0 && m.window.right <= 360, `${where}: ${JSON.stringify(m.window)}`);
        if (m.window.inside > m.window.shows) {
          await swipe(page, -2000);
          const edges = await page.evaluate(() => [document.getElementById('client').getBoundingClientRect().right,
            document.getElementById('window').getBoundingClientRect().right]);
          assert.ok(edges[0] <= edges[1], `${where}: the window's inside ends at ${edges[0]}, past ${edges[1]}`);
          await swipe(page, 2000);
        }
      }
      await page.screenshot({ path: join(shots, `${name || 'lanzador'}.png`), fullPage: true });
      // Pinch zoom is never blocked: two fingers spread, and the page is drawn larger.
      const cdp = await context.newCDPSession(page);
      await cdp.send('Input.synthesizePinchGesture', { x: 180, y: 300, scaleFactor: 2 });
      await eventually(async () => assert.ok(await page.evaluate(() => visualViewport.scale) > 1.5, where));
      await context.close();
    }
  }],

  ['en el teléfono, con el dedo: siete, y el cuadro de ocho', async ({ browser, url }) => {
    const context = await browser.newContext(PHONE);
    const page = await context.newPage();
    await page.goto(url + 'siete/');
    await ready(page);
    for (const [box, text] of [['txtUno', 'sol'], ['txtDos', 'mar'], ['txtTres', 'pez']]) {
      await page.locator(`[data-control="${box}"]`).tap();
      await expectFocus(page, box);
      await page.keyboard.type(text);
    }
    await page.locator('[data-control="Command1"]').tap();
    await eventually(async () => assert.notEqual(await page.locator('[data-control="lblTexto1"]').textContent(), ''));
    legible('siete en marcha', await page.evaluate(measure));
    await page.screenshot({ path: join(shots, 'siete-en-marcha.png'), fullPage: true });
    await context.close();

    const ocho = await (await browser.newContext(PHONE)).newPage();
    await ocho.goto(url + 'ocho/');
    await ready(ocho);
    await ocho.locator('[data-control="txtNumero"]').tap();
    await expectFocus(ocho, 'txtNumero');
    await ocho.keyboard.type('97');
    await ocho.locator('[data-control="Command1"]').tap();
    await eventually(async () => assert.equal(await ocho.locator('dialog[data-message-box]').count(), 1));
    legible('el cuadro de ocho', await ocho.evaluate(measure));
    // The box in the middle of what the phone shows, whole.
    const shown = await ocho.locator('dialog[data-message-box]').evaluate((d) => {
      const r = d.getBoundingClientRect();
      return r.left >= 0 && r.top >= 0 && r.right <= visualViewport.width && r.bottom <= visualViewport.height;
    });
    assert.ok(shown, 'the box is on the screen');
    await ocho.screenshot({ path: join(shots, 'ocho-cuadro.png') });
    await ocho.locator('dialog[data-message-box] button').tap();
    await eventually(async () => assert.equal(await ocho.locator('dialog[data-message-box]').count(), 0));
    await ocho.context().close();
  }],

  ['en una ventana estrecha con teclado, la ventana a su tamaño, de lado, y el foco a la vista (ocho)', async ({ browser, url }) => {
    // Never scaled down: at the desktop's size, opening at its start and scrolling inside its
    // frame; the focus the model moves is brought into sight (txtNumero, hidden at the start,
    // comes back into sight by Tab).
    const page = await browser.newPage({ viewport: { width: 360, height: 640 } });
    await page.goto(url + 'ocho/');
    await ready(page);
    const sizes = await page.evaluate(() => {
      const client = document.getElementById('client');
      const win = document.getElementById('window');
      return { drawn: client.getBoundingClientRect().width, table: parseFloat(client.style.width),
        scrolled: win.scrollLeft, inside: win.scrollWidth, shows: win.clientWidth };
    });
    assert.equal(sizes.drawn, sizes.table);
    assert.equal(sizes.scrolled, 0);
    assert.ok(sizes.inside > sizes.shows, JSON.stringify(sizes));
    const inSight = () => page.evaluate(() => {
      const r = document.activeElement.getBoundingClientRect();
      const w = document.getElementById('window').getBoundingClientRect();
      return r.right > w.left && r.left < w.right; // not hidden whole, as WCAG's focus not obscured
    });
    for (const next of ['Command1', 'txtNumero']) {
      await page.keyboard.press('Tab');
      await expectFocus(page, next);
      assert.ok(await inSight(), next);
    }
    await page.close();
  }],
];

const { browser, why } = await launchChromium();
if (!browser) {
  console.log(`OMITIDA: ${why}`);
  process.exit(SKIP);
}
const site = await startSite(sitePath);
let failed = 0;
for (const [name, run] of cases) {
  if (only.length && !only.some((o) => name.includes(o))) continue;
  const started = Date.now();
  try {
    await run({ browser, url: site.url });
    console.log(`ok    ${name} (${Date.now() - started} ms)`);
  } catch (error) {
    failed++;
    console.log(`FALLA ${name}\n${error.stack}`);
  }
}
await browser.close();
await site.close();
if (failed) process.exit(1);
