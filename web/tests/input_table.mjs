// The page's input paths against the desktop's rules: one table of what a student does, fast and
// without waiting, in Chromium. Each row ends by comparing the page with the model: the text
// boxes, the focus, the caret where it matters, and what the module's messages say the model
// holds (harness.mjs, watchModule).
import assert from 'node:assert/strict';
import { eventually, watchModule } from './harness.mjs';

const control = (page, name) => page.locator(`[data-control="${name}"]`);
const model = (page) => page.evaluate(() => ({ texts: window.__model.texts, focus: window.__model.focus,
  boxes: window.__model.opened }));

// Samples every text box on every animation frame: the longest text each showed, and every
// text it showed at all.
async function sample(page) {
  await page.evaluate(() => {
    window.shown = {};
    const look = () => {
      for (const el of document.querySelectorAll('input[data-control], textarea[data-control]')) {
        const seen = (window.shown[el.dataset.control] ||= { longest: 0, texts: new Set() });
        seen.longest = Math.max(seen.longest, el.value.length);
        seen.texts.add(el.value);
      }
      requestAnimationFrame(look);
    };
    look();
  });
}
const shown = (page, name) => page.evaluate((n) => {
  const s = window.shown[n];
  return { longest: s.longest, texts: [...s.texts] };
}, name);

const keys = async (page, ...steps) => {
  for (const step of steps) {
    if (step.length === 1 || step === ' ') await page.keyboard.type(step);
    else if (/^[A-Z][a-zA-Z+]*$/.test(step)) await page.keyboard.press(step);
    else await page.keyboard.type(step);
  }
};

// Drags the characters [from, to) of one box's text onto another box at a caret position, as a
// mouse does: press on the selection, move, release.
async function drag(page, source, from, to, target, at) {
  const point = (name, offset) => page.evaluate(([n, i]) => {
    const el = document.querySelector(`[data-control="${n}"]`);
    const style = getComputedStyle(el);
    const ctx = document.createElement('canvas').getContext('2d');
    ctx.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    const r = el.getBoundingClientRect();
    const x = r.left + parseFloat(style.paddingLeft) + parseFloat(style.borderLeftWidth) +
      ctx.measureText(el.value.slice(0, i)).width;
    return { x, y: r.top + Math.min(r.height / 2, parseFloat(style.fontSize)) };
  }, [name, offset]);
  await control(page, source).evaluate((el, [a, b]) => el.setSelectionRange(a, b), [from, to]);
  const start = await point(source, (from + to) / 2);
  const end = await point(target, at);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(start.x + 8, start.y, { steps: 2 });
  await page.mouse.move(end.x, end.y, { steps: 6 });
  await page.mouse.up();
}

async function compose(cdp, steps, commit) {
  for (const text of steps) {
    await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
  }
  await cdp.send('Input.insertText', { text: commit });
}

async function pasteText(page, name, text) {
  await control(page, name).evaluate((el, t) => {
    const data = new DataTransfer();
    data.setData('text/plain', t);
    el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
}

// AltGr as a Windows keyboard sends it: Ctrl and Alt held, the key, and its character. What the
// browser's own editor does with it (on Linux it inserts nothing) is what a box must do.
const ALTGR = 1 | 2;
async function altGr(cdp, key, code) {
  await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', modifiers: ALTGR, key, code, windowsVirtualKeyCode: 50 });
  await cdp.send('Input.dispatchKeyEvent', { type: 'char', modifiers: ALTGR, key, code, text: key, windowsVirtualKeyCode: 50 });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', modifiers: ALTGR, key, code, windowsVirtualKeyCode: 50 });
}
async function plainAltGr(browser) {
  const page = await browser.newPage();
  await page.setContent('<input>');
  await page.focus('input');
  await altGr(await page.context().newCDPSession(page), '@', 'Digit2');
  const text = await page.inputValue('input');
  await page.close();
  return text;
}
// Counts the events of the page that something cancelled: a key the page keeps from the browser.
const countCancelled = (page) => page.evaluate(() => {
  window.cancelled = [];
  for (const type of ['keydown', 'keypress', 'beforeinput']) {
    window.addEventListener(type, (e) => { if (e.defaultPrevented) window.cancelled.push(type); });
  }
});

// A row: the program, what the student does, and what the desktop's rules leave.
//   values: each text box's text; focus: the control with the focus; caret: [box, position];
//   box: the message of the box open at the end (null: none); longest: [box, limit] never passed
//   on any frame; never: [box, text] never shown; live: a pattern every announcement must
//   match, and how many there must be; refused: a box that shows its edit was refused.
export const rows = [
  {
    name: 'teclas rápidas tras un Tab y una pulsación (tres)', program: 'tres',
    act: (page) => keys(page, 'hola', 'Tab', '2', 'Tab', ' ', '3'),
    values: { txtNumero: 'hola', txtMostrar: '3' }, focus: 'txtMostrar',
  },
  {
    name: 'teclas rápidas tras una pulsación (uno)', program: 'uno',
    act: (page) => keys(page, '5', 'Tab', ' ', '6'),
    values: { txtNumero: '6' }, focus: 'txtNumero',
  },
  {
    name: 'teclas rápidas a través de un cuadro de mensaje (ocho)', program: 'ocho',
    act: (page) => keys(page, '7', 'Tab', ' ', 'Enter', '9', 'Tab', ' '),
    values: { txtNumero: '9' }, box: 'no es primo', boxes: ['si es primo', 'no es primo'],
  },
  {
    name: 'veinte números seguidos y MOSTRAR DATOS dos veces (uno)', program: 'uno',
    act: async (page) => {
      for (const n of ['5', '-3', '0', '8', '1', '-1', '0', '2', '7', '9', '-4', '3', '0', '6', '4', '-2', '1', '1', '0', '5']) {
        await keys(page, n, 'Tab', ' ');
      }
      await page.waitForSelector('[data-control="Command1"]:not([hidden])');
      await control(page, 'Command1').click();
      await eventually(async () => assert.equal((await page.evaluate(() => window.said)).length, 1), 5000);
      await control(page, 'Command1').click();
    },
    values: { txtNumero: '' }, focus: 'Command1',
    // A second press sets the same captions: nothing changed to read, nothing new is said.
    live: [/^ENTEROS: 12\. NEGATIVO: 4\. NEUTROS: 4$/, 1],
  },
  {
    name: 'la tabla de dos se anuncia por filas', program: 'dos',
    act: (page) => keys(page, '7', 'Tab', ' '),
    values: { txtNumero: '' }, focus: 'cmdRegenerar',
    live: [/^7 X 1 7\. 7 X 2 14\. .*7 X 10 70$/, 1],
  },
  {
    name: 'arrastrar de un cuadro a otro mueve el texto (siete)', program: 'siete',
    act: async (page) => {
      await keys(page, 'abcdefgh');
      await drag(page, 'txtUno', 2, 5, 'txtDos', 0);
    },
    values: { txtUno: 'abfgh', txtDos: 'cde' },
  },
  {
    name: 'arrastrar dentro de un cuadro mueve el texto (siete)', program: 'siete',
    act: async (page) => {
      await keys(page, 'abcdefgh');
      await drag(page, 'txtUno', 2, 5, 'txtUno', 8);
    },
    values: { txtUno: 'abfghcde' },
  },
  {
    name: 'un traslado que no cabe entero no se hace (siete)', program: 'siete',
    act: async (page) => {
      await keys(page, 'abcdefgh', 'Tab', 'x'.repeat(19), 'Shift+Tab');
      await drag(page, 'txtUno', 2, 5, 'txtDos', 19);
    },
    values: { txtUno: 'abcdefgh', txtDos: 'x'.repeat(19) },
  },
  {
    name: 'una composición confirmada en el límite (cinco)', program: 'cinco',
    act: async (page, cdp) => {
      await keys(page, 'x'.repeat(38));
      await compose(cdp, ['n', 'ni', 'nih', 'niha', 'nihao'], '你好');
    },
    values: { txtTexto: 'x'.repeat(38) + '你好' }, caret: ['txtTexto', 40], focus: 'txtTexto',
  },
  {
    name: 'una composición que no cabe entera se rechaza, y se ve (cinco)', program: 'cinco',
    act: async (page, cdp) => {
      await keys(page, 'x'.repeat(38));
      await compose(cdp, ['ni', 'nihon'], '日本語');
    },
    values: { txtTexto: 'x'.repeat(38) }, refused: 'txtTexto', longest: ['txtTexto', 43],
  },
  {
    name: 'una composición en medio del texto (siete)', program: 'siete',
    act: async (page, cdp) => {
      await keys(page, 'abcdef', 'ArrowLeft', 'ArrowLeft', 'ArrowLeft');
      await compose(cdp, ['w', 'wx', 'wxy', 'wxyz'], 'WXYZ');
      await keys(page, 'Q');
    },
    values: { txtUno: 'abcWXYZQdef' }, caret: ['txtUno', 8],
  },
  {
    name: 'un insertText de teclado en pantalla que no cabe se rechaza, y se ve (cinco)', program: 'cinco',
    act: async (page, cdp) => {
      await keys(page, 'x'.repeat(37));
      await cdp.send('Input.insertText', { text: 'abcde' });
    },
    values: { txtTexto: 'x'.repeat(37) }, refused: 'txtTexto', longest: ['txtTexto', 40],
  },
  {
    name: 'Ctrl+Z no cruza de un cuadro a otro (cuatro)', program: 'cuatro',
    act: async (page) => {
      await keys(page, 'Tab', 'abcdefghij');
      for (let i = 0; i < 10; i++) await keys(page, 'Backspace');
      await keys(page, 'Shift+Tab', '2', 'Tab', 'Control+z');
    },
    values: { txtValor: '2', txtTexto: '' }, focus: 'txtTexto', captions: { 'lblTamaño': '4' },
  },
  {
    name: 'un deshacer rechazado queda para cuando quepa (cuatro)', program: 'cuatro',
    act: async (page) => {
      await keys(page, 'Tab', 'abcdefghij');
      for (let i = 0; i < 10; i++) await keys(page, 'Backspace');
      // The limit falls to 4: the undo does not fit and stays; at 18 it does.
      await keys(page, 'Shift+Tab', '2', 'Tab', 'Control+z', 'Shift+Tab', 'Backspace', '9', 'Tab', 'Control+z');
    },
    values: { txtValor: '9', txtTexto: 'abcdefghij' }, focus: 'txtTexto', captions: { 'lblTamaño': '18' },
  },
  {
    name: 'deshacer y rehacer dentro de un cuadro (cuatro)', program: 'cuatro',
    act: (page) => keys(page, '9', 'Tab', 'hola', 'Control+a', 'Backspace', 'Control+z', 'Control+z', 'Control+y'),
    values: { txtValor: '9', txtTexto: 'hola' }, focus: 'txtTexto',
  },
  // The same keys as the desktop's edit table: a caret moved in the middle of typing ends its
  // step, in the model's history as on the desktop.
  {
    name: 'un cursor movido y devuelto corta el paso de lo tecleado (uno)', program: 'uno',
    act: (page) => keys(page, 'ab', 'ArrowLeft', 'ArrowRight', 'c', 'Control+z'),
    values: { txtNumero: 'ab' }, focus: 'txtNumero',
  },
  {
    name: 'deshacer paso a paso con el cursor movido en medio (uno)', program: 'uno',
    act: async (page) => {
      await keys(page, 'ab', 'ArrowLeft', 'X', 'End', 'cd', 'Control+z');
      await eventually(async () => assert.equal(await control(page, 'txtNumero').inputValue(), 'aXb'));
      await keys(page, 'Control+z');
      await eventually(async () => assert.equal(await control(page, 'txtNumero').inputValue(), 'ab'));
      await keys(page, 'Control+y');
    },
    values: { txtNumero: 'aXb' }, focus: 'txtNumero',
  },
  {
    name: 'tras el texto que pone el programa no hay nada que deshacer (ocho)', program: 'ocho',
    act: async (page) => {
      await keys(page, '12', 'Tab', ' ', 'Enter', 'Control+z', 'Control+y');
    },
    values: { txtNumero: '' }, focus: 'txtNumero', box: null,
  },
  {
    name: 'deshacer un pegado recortado nunca muestra más que el límite (cinco)', program: 'cinco',
    act: async (page) => {
      await keys(page, 'x'.repeat(30));
      await pasteText(page, 'txtTexto', 'y'.repeat(20));
      await keys(page, 'Control+z');
    },
    values: { txtTexto: 'x'.repeat(30) }, longest: ['txtTexto', 40],
  },
  {
    name: 'teclas rápidas tras cambiar el límite no pasan del nuevo (cuatro)', program: 'cuatro',
    act: (page) => keys(page, '12', 'Tab', 'abcdefghijklmnopqrstuvwxyz1234'),
    values: { txtValor: '12', txtTexto: 'abcdefghijklmnopqrstuvwx' }, longest: ['txtTexto', 24],
  },
  {
    name: 'un pegado con U+2028 en una línea deja solo la primera (uno)', program: 'uno',
    act: async (page) => {
      await keys(page, 'abcd', 'ArrowLeft', 'ArrowLeft');
      await pasteText(page, 'txtNumero', 'X\u2028Y');
      await keys(page, 'Q');
    },
    values: { txtNumero: 'abXQcd' }, caret: ['txtNumero', 4], never: ['txtNumero', /Y/],
  },
  {
    name: 'un clic en una etiqueta deja el foco donde estaba (ocho)', program: 'ocho',
    act: async (page) => {
      await keys(page, '1');
      await control(page, 'Label1').click();
      await keys(page, '2');
      const client = await page.locator('#client').boundingBox();
      await page.mouse.click(client.x + client.width - 3, client.y + client.height - 3);
      await keys(page, '3');
    },
    values: { txtNumero: '123' }, focus: 'txtNumero',
  },
  {
    name: 'Tab dentro de un cuadro de mensaje no sale de él (ocho)', program: 'ocho',
    act: async (page) => {
      await keys(page, '4', 'Tab', ' ');
      await eventually(async () => assert.equal(await page.locator('dialog[open]').count(), 1), 5000);
      await keys(page, 'Tab', 'Tab', 'Shift+Tab');
      assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Aceptar');
      await keys(page, 'Enter', '5');
    },
    values: { txtNumero: '5' }, focus: 'txtNumero', box: null,
  },
  // Keys with their modifiers right after a press, each done by the browser's own editor as on a
  // plain input, some in a box whose Change has a handler.
  {
    name: 'tras una pulsación, 123, Mayús+Inicio y 9 dejan 9 y el límite 18 (cuatro)', program: 'cuatro',
    act: (page) => keys(page, 'Tab', 'Tab', ' ', '123', 'Shift+Home', '9'),
    values: { txtValor: '9' }, focus: 'txtValor', captions: { 'lblTamaño': '18' },
  },
  {
    name: 'tras una pulsación, 12, Ctrl+A y Ctrl+X dejan el cuadro vacío (cuatro)', program: 'cuatro',
    act: (page) => keys(page, 'Tab', 'Tab', ' ', '12', 'Control+a', 'Control+x'),
    values: { txtValor: '' }, focus: 'txtValor', captions: { 'lblTamaño': '0' },
  },
  {
    name: 'tras GUARDAR, 345, Mayús+Izquierda y 6 dan 346 (uno)', program: 'uno',
    act: (page) => keys(page, '1', 'Tab', ' ', '345', 'Shift+ArrowLeft', '6'),
    values: { txtNumero: '346' }, focus: 'txtNumero', caret: ['txtNumero', 3],
  },
  {
    name: 'tras GENERAR DATO, 12 y Ctrl+Retroceso dejan el cuadro vacío (tres)', program: 'tres',
    act: (page) => keys(page, 'hola', 'Tab', '2', 'Tab', ' ', '12', 'Control+Backspace'),
    values: { txtNumero: 'hola', txtMostrar: '' }, focus: 'txtMostrar',
  },
  {
    name: 'tras MOSTRAR DATOS, ab, Intro, cd, Arriba y X dan abX, salto, cd (cinco)', program: 'cinco',
    act: (page) => keys(page, 'a', 'Tab', ' ', 'ab', 'Enter', 'cd', 'ArrowUp', 'X'),
    values: { txtTexto: 'abX\ncd' }, focus: 'txtTexto', caret: ['txtTexto', 3],
  },
  {
    name: 'tras una pulsación, AltGr (Ctrl+Alt) hace lo que en un cuadro cualquiera (cinco)', program: 'cinco',
    act: async (page, cdp, { altGrText }) => {
      await keys(page, 'a', 'Tab', ' ');
      await countCancelled(page);
      await keys(page, 'a');
      await altGr(cdp, '@', 'Digit2');
      await keys(page, 'b');
      return { txtTexto: `a${altGrText}b` };
    },
    focus: 'txtTexto', uncancelled: true,
  },
  {
    name: 'AltGr (Ctrl+Alt) en un cuadro con manejador de Change tras una pulsación (cuatro)', program: 'cuatro',
    act: async (page, cdp, { altGrText }) => {
      await keys(page, 'Tab', 'Tab', ' ');
      await countCancelled(page);
      await keys(page, '1');
      await altGr(cdp, '@', 'Digit2');
      // Where the browser inserts it, the model takes it: not a number, error 13.
      return { txtValor: `1${altGrText}` };
    },
    uncancelled: true,
  },
];

// Runs every row against the site at `url`; `within` is how long a check may take to hold.
export async function runRows(browser, url, within, only = []) {
  const failures = [];
  const context = { altGrText: await plainAltGr(browser) };
  for (const row of rows) {
    if (only.length && !only.some((o) => row.name.includes(o))) continue;
    const page = await browser.newPage();
    const started = Date.now();
    try {
      const cdp = await page.context().newCDPSession(page);
      await page.addInitScript(watchModule);
      await page.goto(url + row.program + '/');
      await page.waitForSelector('#window[data-ready]');
      await sample(page);
      // The live region's every announcement.
      await page.evaluate(() => {
        window.said = [];
        const live = document.getElementById('live');
        new MutationObserver(() => { if (live.textContent) window.said.push(live.textContent); })
          .observe(live, { childList: true, characterData: true, subtree: true });
      });
      const values = (await row.act(page, cdp, context)) || row.values;
      await eventually(async () => {
        const held = await model(page);
        for (const [name, text] of Object.entries(values)) {
          assert.equal(await control(page, name).inputValue(), text, `${name} en la página`);
          assert.equal(held.texts[name], text, `${name} en el modelo`);
        }
        if (row.focus) {
          assert.equal(await page.evaluate(() => document.activeElement?.dataset.control ?? null), row.focus);
          assert.equal(held.focus, row.focus, 'el foco en el modelo');
        }
        if (row.caret) {
          const [name, at] = row.caret;
          assert.deepEqual(await control(page, name).evaluate((el) => [el.selectionStart, el.selectionEnd]), [at, at]);
        }
        if (row.box !== undefined) {
          const open = page.locator('dialog[open] .message');
          if (row.box === null) assert.equal(await open.count(), 0);
          else assert.equal(await open.textContent(), row.box);
        }
        if (row.boxes) assert.deepEqual(held.boxes, row.boxes);
        if (row.captions) {
          for (const [name, text] of Object.entries(row.captions)) assert.equal(await control(page, name).textContent(), text);
        }
        if (row.live) {
          const said = await page.evaluate(() => window.said);
          assert.equal(said.length, row.live[1], JSON.stringify(said));
          for (const s of said) assert.match(s, row.live[0]);
        }
        if (row.refused) {
          assert.ok(await page.evaluate(() => window.said.includes('No cabe')), 'dicho: No cabe');
        }
      }, within);
      if (row.uncancelled) {
        assert.deepEqual(await page.evaluate(() => window.cancelled), [], 'teclas que la página quitó al navegador');
      }
      if (row.refused) {
        // The sign is brief: it has been on the box, and it goes.
        await eventually(async () => assert.equal(await control(page, row.refused).evaluate((el) => el.classList.contains('refused')), false), 2000);
      }
      if (row.longest) {
        const [name, limit] = row.longest;
        const seen = await shown(page, name);
        assert.ok(seen.longest <= limit, `${name} mostró ${seen.longest} caracteres`);
      }
      if (row.never) {
        const [name, pattern] = row.never;
        const seen = await shown(page, name);
        assert.ok(!seen.texts.some((t) => pattern.test(t)), `${name} mostró ${JSON.stringify(seen.texts)}`);
      }
      console.log(`ok    ${row.name} (${Date.now() - started} ms)`);
    } catch (error) {
      failures.push(row.name);
      console.log(`FALLA ${row.name}\n${error.stack}`);
    }
    await page.close();
  }
  return failures;
}
