// The page's module under node, as a page uses it (docs/WEB.md): dos's table, seis's ticks under
// its message box, a time jump caught up, uno's journal replayed after ten of its twenty entries.
// Usage: node web_module_test.js build/site/forms.js
'use strict';
const assert = require('assert/strict');
const createForms = require(require('path').resolve(process.argv[2]));

// Each module instance listens for node's process events.
process.setMaxListeners(0);

// The page's clock, set by the test: the module reads Date.now() for each action.
let clock = 1_700_000_000_000;
Date.now = () => clock;

// What a page that only draws makes of the messages.
class Page {
  constructor() {
    this.sent = [];
    this.form = null;
    this.boxes = [];
    this.wake = undefined;
    this.journalTold = 0;
  }
  take(m) {
    this.sent.push(m);
    if (m.type === 'form') {
      this.form = structuredClone(m);
      this.boxes = [];
    } else if (m.type === 'box') this.boxes.push(m);
    else if (m.type === 'wake') this.wake = m.at;
    else if (m.type === 'journal') this.journalTold++;
    else if (m.type === 'update') {
      for (const op of m.changes) {
        if (op.op === 'focus') this.form.focus = op.control;
        else if (op.op !== 'refused') this.control(op.control)[op.op] = op.value;
      }
      if (!m.modal) this.boxes = [];
    } else if (m.type === 'end') throw new Error('the module ended: ' + m.reason);
  }
  control(name) {
    const c = this.form.controls.find((c) => c.name === name);
    if (!c) throw new Error('no control ' + name);
    return c;
  }
}

async function open(program, journal = null) {
  const forms = await createForms();
  const page = new Page();
  forms.start({ program, journal, send: (m) => page.take(m) });
  const type = (control, text) => {
    if (page.form.focus === control) page.control(control).text = text;
    forms.deliver({ type: 'edit', control, text, origin: 'typed' });
  };
  const press = (control) => forms.deliver({ type: 'press', control });
  const time = (now) => {
    clock = Math.max(clock, now);
    forms.deliver({ type: 'time', now });
  };
  // "Aceptar": the page takes the box down itself.
  const close = (box) => {
    page.boxes = page.boxes.filter((b) => b.box !== box);
    forms.deliver({ type: 'close', box });
  };
  // What the page stores: the journal as it stands when it asks.
  return { forms, page, type, press, time, close, journal: () => forms.journal() };
}

const tests = {
  async dosFillsItsTable() {
    const { forms, page, type } = await open('dos');
    type('txtNumero', '7');
    forms.deliver({ type: 'tab', forward: true });
    forms.deliver({ type: 'press', control: 'cmdGenerar' });
    assert.equal(page.control('Label17(9)').caption, '70');
    assert.equal(page.form.focus, 'cmdRegenerar');
  },

  async seisTicksUnderItsBoxThenGoesOn() {
    const { forms, page, type, press, time, close } = await open('seis');
    type('txtNumero', '1');
    press('cmdMostrar');
    const first = page.wake;
    assert.equal(first, clock + 1000);
    time(first); // the tick that opens "SE LLEGO AL LIMITE", and waits in it
    assert.equal(page.boxes.length, 1);
    assert.equal(page.boxes[0].message, 'SE LLEGO AL LIMITE');
    assert.equal(page.control('lblResultado').caption, '2');
    // Under the box the ticks go on: each moves the timer's next tick on its grid.
    time(first + 2000);
    assert.equal(page.wake, first + 3000);
    // Closing it lets the handler go on: the timer stops for good.
    clock += 100;
    close(page.boxes[0].box);
    assert.equal(page.boxes.length, 0);
    assert.equal(page.wake, null);
    // And the window takes input again.
    forms.deliver({ type: 'focus', control: 'txtNumero' });
    assert.equal(page.form.focus, 'txtNumero');
    type('txtNumero', '15');
    assert.equal(page.control('txtNumero').text, '15');
  },

  // Under its box a tab left for 9 h runs seis's counter past 32767: the run-time error's box
  // opens under the first, and each closes in turn.
  async nestedBoxes() {
    const { page, type, press, time, close } = await open('seis');
    type('txtNumero', '1');
    press('cmdMostrar');
    time(page.wake);
    time(clock + 40_000_000);
    assert.deepEqual(page.boxes.map((b) => b.error), [0, 6]);
    close(page.boxes[1].box);
    assert.deepEqual(page.boxes.map((b) => b.error), [0]);
    close(page.boxes[0].box);
    assert.equal(page.boxes.length, 0);
    assert.equal(page.wake, null);
  },

  // A broken text from the page is taken with U+FFFD, and the program goes on.
  async aLoneSurrogate() {
    const { page, type } = await open('dos');
    type('txtNumero', '7\ud800');
    assert.equal(page.form.focus, 'txtNumero');
    type('txtNumero', '8');
    assert.equal(page.control('txtNumero').text, '8');
  },

  // A page whose drawing throws does not leave the model astray: the error is reported apart,
  // and the next action is taken as it would have been.
  async aSendThatThrows() {
    const forms = await createForms();
    const page = new Page();
    let thrown = 0;
    forms.start({
      program: 'ocho',
      journal: null,
      send: (m) => {
        page.take(m);
        if (m.type === 'box' && !thrown++) throw new Error('the page failed to draw');
      },
    });
    const reported = [];
    globalThis.reportError = (error) => reported.push(error.message);
    forms.deliver({ type: 'edit', control: 'txtNumero', text: '9', origin: 'typed' });
    forms.deliver({ type: 'press', control: 'Command1' });
    assert.equal(page.boxes.length, 1);
    forms.deliver({ type: 'close', box: page.boxes[0].box });
    assert.deepEqual(reported, ['the page failed to draw']);
    assert.equal(page.control('txtNumero').text, '');
    // Not modal any more: a key is taken.
    page.control('txtNumero').text = '4';
    forms.deliver({ type: 'edit', control: 'txtNumero', text: '4', origin: 'typed' });
    assert.ok(!page.sent.some((m) => m.type === 'update' && m.changes.some((c) => c.op === 'refused')));
    assert.equal(page.sent.filter((m) => m.type === 'update').pop().modal, false);
  },

  async aTimeJumpCatchesUp() {
    const { page, type, press, time } = await open('seis');
    type('txtNumero', '20');
    const start = clock;
    press('cmdMostrar');
    time(start + 12_500); // a tab throttled in the background for 12.5 s
    assert.equal(page.control('lblResultado').caption, '24');
    assert.equal(page.wake, start + 13_000);
  },

  async unoJournalReplaysAfterTenEntries() {
    const live = await open('uno');
    const numbers = ['5', '-3', '0', '12', '-7', '0', '8', '1', '-1', '4'];
    for (const n of numbers) {
      for (let i = 1; i <= n.length; ++i) {
        clock += 150;
        live.type('txtNumero', n.slice(0, i));
      }
      clock += 300;
      live.press('cmdGuardar');
    }
    clock += 200;
    live.type('txtNumero', '9');
    const reloaded = await open('uno', live.journal());
    assert.deepEqual(reloaded.page.form, live.page.form);
    assert.equal(reloaded.page.control('txtNumero').text, '9');
    assert.deepEqual(reloaded.page.sent.map((m) => m.type), ['form', 'wake', 'journal']);
    // Both go on to the twentieth entry and the counts alike.
    for (const run of [live, reloaded]) {
      for (let i = 0; i < 10; ++i) {
        run.press('cmdGuardar');
        run.type('txtNumero', '2');
      }
      run.press('Command1');
    }
    assert.deepEqual(reloaded.page.form, live.page.form);
    assert.equal(live.page.control('lblEntero').caption, '15');
  },

  // Told once that the journal changed until the page reads it; read while a handler waits in its
  // box (the module asleep) it holds the press that opened it, and the handler goes on unharmed.
  async aJournalReadInsideABox() {
    const live = await open('ocho');
    live.type('txtNumero', '1');
    live.type('txtNumero', '');
    live.type('txtNumero', '7');
    assert.equal(live.page.journalTold, 1);
    live.press('Command1');
    assert.equal(live.page.boxes.length, 1);
    const journal = live.journal();
    assert.equal(live.journal(), journal);
    const reloaded = await open('ocho', journal);
    assert.deepEqual(reloaded.page.sent.map((m) => m.type), ['form', 'box', 'wake', 'journal']);
    assert.equal(reloaded.page.boxes[0].message, 'si es primo');
    for (const run of [live, reloaded]) {
      run.close(run.page.boxes[0].box);
      assert.equal(run.page.boxes.length, 0);
      run.type('txtNumero', '4');
      run.press('Command1');
    }
    assert.deepEqual(reloaded.page.form, live.page.form);
    assert.deepEqual(reloaded.page.boxes, live.page.boxes);
    assert.equal(live.page.journalTold, 2);
  },

  async aJournalThatDoesNotReplayStartsAfresh() {
    const fresh = await open('uno');
    for (const journal of ['no es json', '{"v":1}', fresh.journal().replace('uno', 'dos')]) {
      const run = await open('uno', journal);
      assert.deepEqual(run.page.sent[0], fresh.page.sent[0]);
    }
  },
};

(async () => {
  let failed = 0;
  for (const [name, test] of Object.entries(tests)) {
    try {
      await test();
      console.log('ok ' + name);
    } catch (e) {
      failed++;
      console.log('not ok ' + name + '\n' + (e.stack || e));
    }
  }
  process.exit(failed ? 1 : 0);
})();
