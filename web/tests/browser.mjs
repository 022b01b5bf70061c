// The programs in a real browser: Debian's chromium, headless, driven by playwright-core, on the
// site folder of this build served by a plain static server; each page runs its program itself.
// Each case opens a page as a user would and does what a user does.
// Usage: node browser.mjs SITE PROGRAMS_TSV SHOTS_DIR [CASE...]
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { changeModule, eventually, startSite, watchModule } from './harness.mjs';
import { runRows } from './input_table.mjs';

const [sitePath, programsTsv, shots, ...only] = process.argv.slice(2);
const SKIP = 77;

const control = (page, name) => page.locator(`[data-control="${name}"]`);
const focused = (page) => page.evaluate(() => document.activeElement?.dataset.control ?? null);
const caption = (page, name) => control(page, name).textContent();
const value = (page, name) => control(page, name).inputValue();

async function expectFocus(page, name) {
  await eventually(async () => assert.equal(await focused(page), name));
}
async function expectCaptions(page, expected) {
  await eventually(async () => {
    const shown = {};
    for (const name of Object.keys(expected)) shown[name] = await caption(page, name);
    assert.deepEqual(shown, expected);
  });
}
async function expectValue(page, name, expected) {
  await eventually(async () => assert.equal(await value(page, name), expected));
}

// The open message box: its text, and the focus on its one button.
async function expectBox(page, text, timeout = 3000) {
  const box = page.locator('dialog[data-message-box]');
  await eventually(async () => {
    assert.equal(await box.count(), 1);
    assert.equal(await box.getAttribute('role'), 'alertdialog');
    assert.equal(await box.locator('.message').textContent(), text);
    assert.equal(await box.evaluate((d) => d.open), true);
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Aceptar');
  }, timeout);
  return box;
}
async function expectNoBox(page) {
  await eventually(async () => assert.equal(await page.locator('dialog[data-message-box]').count(), 0));
}

// Pastes as the clipboard would: a paste event with the text, at the caret.
async function paste(page, name, text) {
  await control(page, name).evaluate((el, text) => {
    const data = new DataTransfer();
    data.setData('text/plain', text);
    el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
}

// Replaces what a box shows without the page's own checks, as a script or an extension might:
// the model decides what stands.
async function force(page, name, text) {
  await control(page, name).evaluate((el, text) => {
    el.value = text;
    el.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: text }));
  }, text);
}

const cases = [
  ['el lanzador: números, resúmenes y el teclado del escritorio', async ({ browser, url }) => {
    const page = await browser.newPage();
    await page.goto(url);
    const listed = await page.$$eval('a[data-program]', (links) =>
      links.map((a) => [a.getAttribute('href'), a.textContent, a.nextElementSibling.textContent]));
    const programs = readFileSync(programsTsv, 'utf8').trim().split('\n').map((line) => line.split('\t'));
    assert.deepEqual(listed, programs.map(([name, summary], i) => [`${name}/index.html`, `${i + 1} · ${name}`, summary]));
    // Read as the desktop's list reads: the prompt names it, each entry by number and name.
    const list = page.getByRole('list', { name: 'Elija un ejercicio:' });
    assert.equal(await list.count(), 1);
    assert.equal(await page.getByRole('link', { name: `Ejercicio 2, ${programs[1][0]}` }).count(), 1);
    // The first is chosen at the start; the arrows choose, End the last, and the list is one
    // tab stop; Space opens the chosen one.
    const chosen = () => page.evaluate(() => document.activeElement?.dataset.program);
    await eventually(async () => assert.equal(await chosen(), programs[0][0]));
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowUp');
    assert.equal(await chosen(), programs[1][0]);
    await page.keyboard.press('End');
    assert.equal(await chosen(), programs[programs.length - 1][0]);
    assert.equal(await page.locator('a[data-program][tabindex="0"]').count(), 1);
    await page.keyboard.press('Home');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Space');
    await page.waitForURL(`${url}${programs[1][0]}/index.html`);
    await page.waitForSelector('#window[data-ready]');
    await page.close();
  }],

  ['cada ventana a su tamaño, con su título, y su captura', async ({ browser, url }) => {
    // The first steps tools/screenshots takes on the desktop, so the pictures compare.
    const steps = {
      dos: async (p) => { await p.keyboard.type('7'); await p.keyboard.press('Tab'); await p.keyboard.press('Space'); },
      tres: async (p) => { await p.keyboard.type('hola'); await p.keyboard.press('Tab'); await p.keyboard.type('2'); await p.keyboard.press('Tab'); await p.keyboard.press('Space'); },
      cuatro: async (p) => { await p.keyboard.type('12'); await p.keyboard.press('Tab'); await p.keyboard.type('HOLA_MUNDO'); },
      cinco: async (p) => { await p.keyboard.type('abcdefghijklmnopqrst'); await p.keyboard.press('Tab'); await p.keyboard.press('Space'); },
      seis: async (p) => { await p.keyboard.type('3'); await p.keyboard.press('Tab'); await p.keyboard.press('Space'); await p.waitForTimeout(2000); },
      siete: async (p) => {
        for (const text of ['sol', 'mar', 'pez']) { await p.keyboard.type(text); await p.keyboard.press('Tab'); }
        await p.keyboard.press('Space');
        await p.waitForTimeout(700);
      },
      ocho: async (p) => { await p.keyboard.type('97'); },
    };
    mkdirSync(shots, { recursive: true });
    const names = readFileSync(programsTsv, 'utf8').trim().split('\n').map((l) => l.split('\t')[0]);
    for (const [i, name] of names.entries()) {
      const page = await browser.newPage();
      await page.goto(url + name + '/');
      await page.waitForSelector('#window[data-ready]');
      const geometry = await page.evaluate(() => {
        const client = document.getElementById('client').getBoundingClientRect();
        return { title: document.title, bar: document.getElementById('title').textContent,
          width: client.width, height: client.height };
      });
      // The caption, then the program as the launcher numbers it: tabs told apart.
      assert.equal(geometry.title, `${geometry.bar} — ${i + 1} · ${name}`);
      assert.equal(await page.locator('#program-name').textContent(), `${i + 1} · ${name}`);
      assert.ok(geometry.width > 100 && geometry.height > 50, `${name}: ${JSON.stringify(geometry)}`);
      if (steps[name]) await steps[name](page);
      await page.waitForTimeout(300);
      await page.locator('#window').screenshot({ path: join(shots, `${name}.png`) });
      await page.close();
    }
  }],

  ['dos con 7: Tab, Espacio, y el foco sigue al modelo', async ({ browser, url }) => {
    const page = await browser.newPage();
    await page.goto(url + 'dos/');
    await expectFocus(page, 'txtNumero');
    assert.equal(await page.title(), 'Label17() — 2 · dos');
    await page.keyboard.type('7');
    await page.keyboard.press('Tab');
    await expectFocus(page, 'cmdGenerar');
    await page.keyboard.press('Space');
    const rows = {};
    for (let i = 0; i < 10; i++) {
      rows[`Label15(${i})`] = '7';
      rows[`Label14(${i})`] = String(i + 1);
      rows[`Label17(${i})`] = String(7 * (i + 1));
    }
    await expectCaptions(page, rows);
    await expectFocus(page, 'cmdRegenerar');
    assert.equal(await value(page, 'txtNumero'), '');
    assert.equal(await control(page, 'txtNumero').isDisabled(), true);
    assert.equal(await control(page, 'cmdGenerar').isDisabled(), true);
    // The results are said through the polite live region.
    assert.match(await page.locator('#live[aria-live="polite"]').textContent(), /70/);
    await page.close();
  }],

  ['dos con 16384: el cuadro de error, con Intro', async ({ browser, url }) => {
    const page = await browser.newPage();
    await page.goto(url + 'dos/');
    await expectFocus(page, 'txtNumero');
    await page.keyboard.type('16384');
    await page.keyboard.press('Tab');
    await expectFocus(page, 'cmdGenerar');
    await page.keyboard.press('Enter');
    const box = await expectBox(page, 'Error 6 en tiempo de ejecución:\nDesbordamiento');
    assert.equal(await box.getAttribute('data-error'), '6');
    // The window as the handler left it: the first row whole, the second without its product.
    await expectCaptions(page, { 'Label17(0)': '16384', 'Label15(1)': '16384', 'Label14(1)': '2', 'Label17(1)': '' });
    await page.keyboard.press('Enter');
    await expectNoBox(page);
    await expectFocus(page, 'cmdRegenerar');
    await page.close();
  }],

  ['ocho con 97: bajo el cuadro la ventana no toma nada', async ({ browser, url }) => {
    const page = await browser.newPage();
    await page.goto(url + 'ocho/');
    await expectFocus(page, 'txtNumero');
    await page.keyboard.type('97');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await expectBox(page, 'si es primo');
    assert.equal(await value(page, 'txtNumero'), '97');
    await page.keyboard.type('1');
    const at = await control(page, 'txtNumero').boundingBox();
    await page.mouse.click(at.x + 5, at.y + 5);
    await page.keyboard.type('1');
    assert.equal(await value(page, 'txtNumero'), '97');
    await page.locator('dialog[data-message-box] button').click();
    await expectNoBox(page);
    await expectValue(page, 'txtNumero', '');
    await expectFocus(page, 'txtNumero');
    await page.close();
  }],

  ['seis con 3 en tiempo real: un par por segundo hasta el límite', async ({ browser, url }) => {
    const page = await browser.newPage();
    await page.goto(url + 'seis/');
    await expectFocus(page, 'txtNumero');
    await page.keyboard.type('3');
    await page.keyboard.press('Tab');
    await expectFocus(page, 'cmdMostrar');
    const pressed = Date.now();
    await page.keyboard.press('Space');
    await expectCaptions(page, { lblResultado: '2' }, 2000);
    const first = Date.now() - pressed;
    await expectBox(page, 'SE LLEGO AL LIMITE', 4000);
    const limit = Date.now() - pressed;
    assert.equal(await caption(page, 'lblResultado'), '6');
    assert.ok(first >= 900 && first < 1800, `el primer par a los ${first} ms`);
    assert.ok(limit >= 2900 && limit < 4000, `el límite a los ${limit} ms`);
    await page.keyboard.press('Space');
    await expectNoBox(page);
    await page.waitForTimeout(1300);
    assert.equal(await caption(page, 'lblResultado'), '6');
    await page.close();
  }],

  ['siete con sol, mar, pez: el cuadro abierto mientras siguen los ticks', async ({ browser, url }) => {
    const page = await browser.newPage();
    await page.goto(url + 'siete/');
    const write = async (text) => { await page.keyboard.type(text); await page.keyboard.press('Tab'); };
    await expectFocus(page, 'txtUno');
    await write('sol');
    await write('mar');
    await write('pez');
    await expectFocus(page, 'Command1');
    await page.keyboard.press('Enter');
    await expectBox(page, 'FIN DEL PROGRAMA', 3000);
    await expectCaptions(page, { lblTexto1: 'L', lblTexto2: 'R', lblTexto3: 'Z' });
    // Two more ticks while the box is open: the count goes on to the fifth position.
    await page.waitForTimeout(1250);
    await page.keyboard.press('Enter');
    await expectNoBox(page);
    for (const [box, text] of [['txtUno', 'solado'], ['txtDos', 'martes'], ['txtTres', 'pezuna']]) {
      await control(page, box).click();
      await page.keyboard.press('Control+A');
      await page.keyboard.type(text);
    }
    await control(page, 'Command1').click();
    await expectCaptions(page, { lblTexto1: 'O', lblTexto2: 'S', lblTexto3: 'A' }, 1500);
    await expectBox(page, 'FIN DEL PROGRAMA');
    await page.close();
  }],

  ['cuatro: el límite al teclear, al pegar y pasado el control de la página', async ({ browser, url }) => {
    const page = await browser.newPage();
    await page.goto(url + 'cuatro/');
    await expectFocus(page, 'txtValor');
    await page.keyboard.type('3');
    await expectCaptions(page, { 'lblTamaño': '6' });
    await page.keyboard.press('Tab');
    await expectFocus(page, 'txtTexto');
    await page.keyboard.type('ABCDEFG');
    await expectValue(page, 'txtTexto', 'ABCDEF');
    // A line break counts two: refused where one character is left.
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Enter');
    await expectValue(page, 'txtTexto', 'ABCDE');
    await page.keyboard.press('Control+A');
    await page.keyboard.press('Backspace');
    await paste(page, 'txtTexto', 'ABCD\r\nF');
    await expectValue(page, 'txtTexto', 'ABCD\n');
    await page.keyboard.press('Control+A');
    await page.keyboard.press('Backspace');
    await paste(page, 'txtTexto', 'ABCDE\nF');
    await expectValue(page, 'txtTexto', 'ABCDE');
    // Past the page's own checks, the model keeps its limit and the page is put back.
    await force(page, 'txtTexto', 'XXXXXXXXXX');
    await expectValue(page, 'txtTexto', 'ABCDE');
    await page.close();
  }],

  ['cinco: Intro en un cuadro de varias líneas es un salto de línea', async ({ browser, url }) => {
    const page = await browser.newPage();
    await page.goto(url + 'cinco/');
    await expectFocus(page, 'txtTexto');
    await page.keyboard.type('a');
    await page.keyboard.press('Enter');
    await page.keyboard.type('bc');
    await expectValue(page, 'txtTexto', 'a\nbc');
    await page.keyboard.press('Tab');
    await expectFocus(page, 'Command1');
    await page.keyboard.press('Enter');
    // Positions 1, 3 and 5 of "a", CR LF, "bc": the LF is drawn as its sign.
    await expectCaptions(page, { 'Label2(0)': 'a', 'Label2(1)': '\u240A', 'Label2(2)': 'c' });
    await expectValue(page, 'txtTexto', '');
    await expectFocus(page, 'txtTexto');
    await page.close();
  }],

  ['el orden de tabulación del modelo, hacia delante y hacia atrás', async ({ browser, url }) => {
    const page = await browser.newPage();
    await page.goto(url + 'cuatro/');
    await expectFocus(page, 'txtValor');
    // The hidden button is passed over.
    for (const next of ['txtTexto', 'cmdOtro', 'txtValor']) {
      await page.keyboard.press('Tab');
      await expectFocus(page, next);
    }
    await page.keyboard.press('Shift+Tab');
    await expectFocus(page, 'cmdOtro');
    assert.equal(await control(page, 'cmdmostrar').isHidden(), true);
    await page.close();
  }],

  ['nombres y papeles para un lector de pantalla', async ({ browser, url }) => {
    const page = await browser.newPage();
    await page.goto(url + 'dos/');
    await page.waitForSelector('#window[data-ready]');
    // A box is named by the label before it; a button by its caption.
    const box = page.getByRole('textbox', { name: 'NUMERO', exact: true });
    assert.equal(await box.getAttribute('data-control'), 'txtNumero');
    const button = page.getByRole('button', { name: 'GENERAR TABLA', exact: true });
    assert.equal(await button.getAttribute('data-control'), 'cmdGenerar');
    await page.close();
    const ocho = await browser.newPage();
    await ocho.goto(url + 'ocho/');
    await ocho.waitForSelector('#window[data-ready]');
    await ocho.keyboard.type('4');
    await ocho.keyboard.press('Tab');
    await ocho.keyboard.press('Space');
    await expectBox(ocho, 'no es primo');
    const dialog = ocho.getByRole('alertdialog', { name: 'ocho' });
    assert.equal(await dialog.count(), 1);
    await ocho.close();
    // A box below a sentence is named by it, the number the program writes there included.
    const cuatro = await browser.newPage();
    await cuatro.goto(url + 'cuatro');
    await cuatro.waitForSelector('#window[data-ready]');
    await cuatro.keyboard.type('12');
    await eventually(async () => {
      const named = cuatro.getByRole('textbox', {
        name: 'INGRESE UN TEXTO NO MAYOR DE: 24 caracteres',
        exact: true,
      });
      assert.equal(await named.getAttribute('data-control', { timeout: 500 }), 'txtTexto');
    }, 5000);
    await cuatro.close();
  }],

  ['cada página su programa, y cerrarla lo acaba', async ({ browser, url }) => {
    const context = await browser.newContext();
    const one = await context.newPage();
    await one.goto(url + 'ocho/');
    await expectFocus(one, 'txtNumero');
    const other = await context.newPage();
    await other.goto(url + 'ocho/');
    await expectFocus(other, 'txtNumero');
    // What one types the other does not see.
    await one.keyboard.type('12');
    await expectValue(one, 'txtNumero', '12');
    assert.equal(await value(other, 'txtNumero'), '');
    await other.keyboard.type('97');
    await other.keyboard.press('Tab');
    await other.keyboard.press('Space');
    await expectBox(other, 'si es primo');
    assert.equal(await value(one, 'txtNumero'), '12');
    // A tab closed takes its program with it: a new one starts afresh.
    await one.close();
    const again = await context.newPage();
    await again.goto(url + 'ocho/');
    await expectFocus(again, 'txtNumero');
    assert.equal(await value(again, 'txtNumero'), '');
    await context.close();
  }],

  ['recargar no pierde nada: textos, foco y el cuadro abierto (ocho)', async ({ browser, url }) => {
    const page = await browser.newPage();
    await page.goto(url + 'ocho/');
    await expectFocus(page, 'txtNumero');
    await page.keyboard.type('12');
    await page.reload();
    await page.waitForSelector('#window[data-ready]');
    await expectValue(page, 'txtNumero', '12');
    await expectFocus(page, 'txtNumero');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('21');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Space');
    await expectBox(page, 'no es primo');
    // Reloaded with the box open: the same box, focused, over the same window.
    await page.reload();
    await expectBox(page, 'no es primo');
    assert.equal(await page.locator('dialog[data-message-box]').count(), 1);
    assert.equal(await value(page, 'txtNumero'), '121');
    await page.keyboard.press('Enter');
    await expectNoBox(page);
    await expectValue(page, 'txtNumero', '');
    await expectFocus(page, 'txtNumero');
    await page.close();
  }],

  ['uno: una recarga a mitad de los veinte números no pierde ninguno', async ({ browser, url }) => {
    const page = await browser.newPage();
    await page.goto(url + 'uno/');
    // Nine positive, five zero, six negative; the page reloaded after the tenth, and once more
    // with the last one typed and not yet taken.
    const numbers = ['4', '-2', '0', '7', '15', '-9', '0', '3', '1', '-1', '0', '8', '22', '-30',
      '0', '5', '-6', '0', '2', '-7'];
    const enter = async (n) => {
      await expectFocus(page, 'txtNumero');
      await page.keyboard.type(n);
      await page.keyboard.press('Tab');
      await page.keyboard.press('Space');
      await expectValue(page, 'txtNumero', '');
    };
    for (const n of numbers.slice(0, 10)) await enter(n);
    await page.reload();
    await page.waitForSelector('#window[data-ready]');
    for (const n of numbers.slice(10, 19)) await enter(n);
    await page.keyboard.type('-7');
    await page.reload();
    await page.waitForSelector('#window[data-ready]');
    await expectValue(page, 'txtNumero', '-7');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Space');
    // The twentieth entry shows the results' frame, as on the desktop.
    await eventually(async () => assert.equal(await control(page, 'fmrDato').isVisible(), true));
    assert.equal(await control(page, 'txtNumero').isDisabled(), true);
    await control(page, 'Command1').click();
    await expectCaptions(page, { lblEntero: '9', lblNeutro: '5', lblNegativo: '6' });
    await page.close();
  }],

  ['seis en una pestaña de fondo se pone al día al volver', async ({ browser, url }) => {
    const page = await browser.newPage();
    await page.addInitScript(watchModule);
    // A tab in the background as a browser throttles or freezes one: hidden, and its timeouts
    // held until it is seen again (headless Chromium neither hides nor throttles a tab).
    await page.addInitScript(() => {
      const held = [];
      let hidden = false;
      const setTimeout = window.setTimeout;
      window.setTimeout = (run, ms, ...args) => setTimeout(() => {
        if (hidden) held.push(() => run(...args));
        else run(...args);
      }, ms);
      Object.defineProperty(document, 'visibilityState', { get: () => (hidden ? 'hidden' : 'visible') });
      Object.defineProperty(document, 'hidden', { get: () => hidden });
      window.__background = (on) => {
        hidden = on;
        document.dispatchEvent(new Event('visibilitychange'));
      };
      window.__release = () => {
        for (const run of held.splice(0)) run();
      };
    });
    await page.goto(url + 'seis/');
    await expectFocus(page, 'txtNumero');
    await page.keyboard.type('20');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Space');
    const pressed = Date.now();
    await expectCaptions(page, { lblResultado: '2' }, 2500);
    await page.evaluate(() => window.__background(true));
    await new Promise((r) => setTimeout(r, 4500));
    // Nothing ran in the background.
    assert.equal(await caption(page, 'lblResultado'), '2');
    const times = await page.evaluate(() => window.__model.delivered.time);
    // Seen again: the number the window would show by now, one even number a second since the
    // press, at once, before any of the held timeouts runs.
    await page.evaluate(() => window.__background(false));
    const ticks = Math.floor((Date.now() - pressed) / 1000);
    const shown = Number(await caption(page, 'lblResultado'));
    assert.ok(shown >= 2 * ticks - 2 && shown <= 2 * ticks + 2, `muestra ${shown} tras ${ticks} s`);
    assert.equal(await page.evaluate(() => window.__model.delivered.time), times + 1);
    // The timer goes on from there on its grid.
    await page.evaluate(() => window.__release());
    await expectCaptions(page, { lblResultado: String(shown + 2) }, 1500);
    await page.close();
  }],

  ['un fallo del módulo acaba la página, y «Empezar de nuevo» la vuelve a abrir', async ({ browser, url }) => {
    const page = await browser.newPage();
    // The module fails (as a trap of its code would) on the next action after the flag.
    await changeModule(page, (forms) => {
      const deliver = forms.deliver;
      forms.deliver = (message) => {
        if (window.__fail) throw new WebAssembly.RuntimeError('unreachable');
        return deliver.call(forms, message);
      };
    });
    await page.goto(url + 'ocho/');
    await expectFocus(page, 'txtNumero');
    await page.keyboard.type('9');
    await page.evaluate(() => { window.__fail = true; });
    await page.keyboard.type('7');
    const status = page.locator('#status');
    await eventually(async () => {
      assert.equal(await status.getAttribute('data-program-ended'), 'true');
      assert.equal(await status.getAttribute('role'), 'alert');
      assert.match(await status.textContent(), /^El programa se detuvo de forma inesperada\. Pulse «Empezar de nuevo»/);
    });
    assert.equal(await page.locator('#client').evaluate((c) => c.inert), true);
    // A fresh module, from the start; this one does not fail.
    await page.evaluate(() => { window.__fail = false; });
    await page.getByRole('button', { name: 'Empezar de nuevo' }).click();
    await expectValue(page, 'txtNumero', '');
    await expectFocus(page, 'txtNumero');
    assert.equal(await status.getAttribute('data-program-ended'), null);
    await page.keyboard.type('97');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Space');
    await expectBox(page, 'si es primo');
    await page.close();
  }],

  ['«Empezar de nuevo» empieza el programa desde el principio', async ({ browser, url }) => {
    const page = await browser.newPage();
    await page.goto(url + 'ocho/');
    await expectFocus(page, 'txtNumero');
    await page.keyboard.type('12');
    await expectValue(page, 'txtNumero', '12');
    await page.getByRole('button', { name: 'Empezar de nuevo' }).click();
    await expectValue(page, 'txtNumero', '');
    await expectFocus(page, 'txtNumero');
    // The journal went with it: a reload starts from the beginning too.
    await page.reload();
    await page.waitForSelector('#window[data-ready]');
    assert.equal(await value(page, 'txtNumero'), '');
    await page.keyboard.type('97');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Space');
    await expectBox(page, 'si es primo');
    await page.close();
  }],
];

let browser;
try {
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    // A container's /dev/shm is often too small for Chromium's shared memory.
    args: ['--disable-dev-shm-usage', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
  });
} catch (error) {
  console.log(`OMITIDA: Chromium no arranca aquí (${String(error.message).split('\n')[0]}).`);
  process.exit(SKIP);
}

const site = await startSite(sitePath);
const { url } = site;
let failed = 0;
for (const [name, run] of cases) {
  if (only.length && !only.some((o) => name.includes(o))) continue;
  const started = Date.now();
  try {
    await run({ browser, url });
    console.log(`ok    ${name} (${Date.now() - started} ms)`);
  } catch (error) {
    failed++;
    console.log(`FALLA ${name}\n${error.stack}`);
  }
}

// The input table.
if (!only.length || only.some((o) => o === 'entrada')) {
  console.log('--- la tabla de entrada ---');
  failed += (await runRows(browser, url, 3000)).length;
}
await browser.close();
await site.close();
if (failed) process.exit(1);
