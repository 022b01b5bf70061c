'use strict';
// A host of a program that runs in this page, as the desktop window hosts one: the program runs
// on the form model in the module (forms.js), and this script draws what the module says and
// hands it each event as it comes, as the model's user actions. The module answers before it
// returns, so every event is handled to its end (handlers run, texts set, the focus moved)
// before the browser dispatches the next: nothing is held, queued or replayed. The browser's
// own editor performs every key; the model decides what stands. Every text is set as text,
// never as markup.
(() => {
  const program = document.body.dataset.program;
  const windowEl = document.getElementById('window');
  const titleEl = document.getElementById('title');
  const client = document.getElementById('client');
  const live = document.getElementById('live');
  const statusEl = document.getElementById('status');
  const bar = document.getElementById('bar');
  const panes = document.getElementById('panes');
  const programName = document.getElementById('program-name');
  const restartEl = document.getElementById('restart');
  // What the module last gave to replay on a reload; this tab's own, gone when it closes.
  const journalKey = 'ejercicios-diario:' + program;

  const controls = new Map(); // full name -> {el, kind, view, data, name}
  let modelFocus = null; // where the model has the focus
  let ended = false;
  const boxes = []; // open message boxes, innermost last
  let forms = null; // the module running the program
  let run = 0; // the start the module's messages belong to
  let wakeTimer = 0;

  // One user action, or the time, to the module: its answers have been drawn when it returns.
  let delivering = false;
  function deliver(message) {
    if (ended || !forms) return;
    if (delivering) {
      // An event the browser dispatched inside the drawing of an answer (a composition committed
      // as a message box takes the focus): it follows the one being handled, as on a desktop.
      queueMicrotask(() => deliver(message));
      return;
    }
    delivering = true;
    try {
      forms.deliver(message);
    } catch (error) {
      stopped(error);
    } finally {
      delivering = false;
    }
  }

  function stopped(error) {
    console.error(error);
    end('El programa se detuvo de forma inesperada.');
  }

  function family(face) {
    if (face === 'narrow') return '"forms-narrow", "forms-symbols", sans-serif';
    if (face === 'black') return '"Arial Black", "forms-black", "forms-symbols", sans-serif';
    return '"forms-sans", "forms-symbols", sans-serif';
  }

  function focused() {
    return modelFocus ? controls.get(modelFocus) : null;
  }

  // Where the model has the focus, unless the user is in the page's bar: the window's focus moves
  // under it, as in a pane of a desktop window that is not active, until F6 comes back (or force).
  // Scrolled into sight where the window is wider than the screen, unless still.
  function showFocus(force, still) {
    if (boxes.length || !force && bar.contains(document.activeElement)) return;
    // A composition in progress is not cut short: the focus follows the model at its commit.
    const active = document.activeElement && controls.get(document.activeElement.dataset?.control);
    if (active && active.composing) return;
    const c = focused();
    if (c) {
      if (document.activeElement !== c.el) c.el.focus({ preventScroll: !!still });
    } else if (document.activeElement && client.contains(document.activeElement)) {
      document.activeElement.blur();
    }
  }

  // Where the face is a little wider than a button, narrow it rather than clip the caption. All
  // the buttons given in two passes, so that the page is laid out once, not once a button.
  function fitButtons(list) {
    for (const c of list) c.el.firstChild.style.transform = '';
    const sizes = list.map((c) => [c.el.clientWidth - 8, c.el.firstChild.offsetWidth]);
    list.forEach((c, i) => {
      const [room, need] = sizes[i];
      if (need > room && room > 0) c.el.firstChild.style.transform = `scaleX(${Math.max(0.7, room / need)})`;
    });
  }
  const fitted = () => [...controls.values()].filter((c) => c.view.fits);
  // The captions were measured in a fallback face until the window's own has come.
  document.fonts?.addEventListener('loadingdone', () => fitButtons(fitted()));

  // ---- Text boxes: every edit is a proposal to the model ----

  // How an edit came, in the model's words: it decides what is refused and what is cut to fit.
  function originOf(inputType) {
    if (inputType === 'insertCompositionText' || inputType === 'insertReplacementText') return 'composed';
    if (inputType && inputType.startsWith('insertFrom')) return 'pasted';
    if (inputType && (inputType.startsWith('insert') || inputType.startsWith('delete'))) return 'typed';
    return 'other';
  }

  // The text box shows what it proposes; the model's answer, drawn before the frame is painted,
  // puts back whatever does not stand, with the caret where the model puts it.
  function propose(c, origin) {
    deliver({ type: 'edit', control: c.name, text: c.el.value, origin, caret: c.el.selectionEnd });
    // The caret stands where the edit or the model's answer left it: the model knows that place.
    knownCaret(c);
  }

  // What is typed, composed or pasted over the selection, as the browser would insert it.
  function insert(c, text, origin) {
    const el = c.el;
    el.setRangeText(text, el.selectionStart, el.selectionEnd, 'end');
    propose(c, origin);
  }

  function undo(c, redo) {
    deliver({ type: 'undo', control: c.name, redo });
  }

  // Where the caret or the selection stands, told to the model as it moves (the model decides
  // whether that ends a step of typing); the same place is not told twice.
  const caretOf = (el) => `${el.selectionStart},${el.selectionEnd}`;
  function reportCaret(c) {
    const el = c.el;
    if (ended || boxes.length || document.activeElement !== el || c.caretSent === caretOf(el)) return;
    c.caretSent = caretOf(el);
    deliver({ type: 'caret', control: c.name, from: el.selectionStart, to: el.selectionEnd });
  }
  function knownCaret(c) {
    c.caretSent = caretOf(c.el);
  }

  // A refused edit: the desktop beeps; here the text box shows it briefly, and a screen reader says it.
  function refused(c) {
    c.el.classList.remove('refused');
    void c.el.offsetWidth; // start the sign again where it is still showing
    c.el.classList.add('refused');
    clearTimeout(c.refusedTimer);
    c.refusedTimer = setTimeout(() => c.el.classList.remove('refused'), 600);
    say(['No cabe']);
  }

  // A drop onto a text box: a move within one box or between two as the model knows it (refused
  // whole where it does not fit, so that the source keeps its text), or a copy cut to fit. The
  // page shows neither box changed; the model's answer does.
  let drag = null; // the text box a drag started in, and what it lends
  function dropped(c, event) {
    event.preventDefault();
    if (boxes.length) return;
    const text = event.dataTransfer.getData('text/plain');
    const at = document.caretPositionFromPoint?.(event.clientX, event.clientY);
    let pos = at && at.offsetNode === c.el ? at.offset : c.el.selectionStart;
    const value = c.el.value;
    const move = drag && drag.text === text && !event.ctrlKey;
    let message;
    if (move && drag.control === c.name) {
      if (pos >= drag.start && pos <= drag.end) return; // onto itself: nothing moves
      const rest = value.slice(0, drag.start) + value.slice(drag.end);
      if (pos > drag.end) pos -= drag.end - drag.start;
      message = { type: 'drop', control: c.name, text: rest.slice(0, pos) + text + rest.slice(pos),
        caret: pos + text.length, source: c.name };
    } else {
      message = { type: 'drop', control: c.name, text: value.slice(0, pos) + text + value.slice(pos),
        caret: pos + text.length };
      if (move && controls.has(drag.control)) {
        const from = controls.get(drag.control).el.value;
        message.source = drag.control;
        message.rest = from.slice(0, drag.start) + from.slice(drag.end);
      }
    }
    drag = null;
    deliver(message);
  }

  function wireTextBox(c) {
    const el = c.el;
    el.addEventListener('beforeinput', (event) => {
      const type = event.inputType;
      // Under a message box the window takes nothing, not even the browser's own undo.
      if (boxes.length) {
        event.preventDefault();
        return;
      }
      if (type === 'historyUndo' || type === 'historyRedo') {
        // The browser's history spans the page; each text box has its own, in the model.
        event.preventDefault();
        undo(c, type === 'historyRedo');
        return;
      }
      // A drop comes whole through its drop event.
      if (type === 'insertFromDrop' || type === 'deleteByDrag') event.preventDefault();
    });
    // The browser has edited the box (a key with its modifiers, a cut, an on-screen keyboard's
    // word): the model is handed what it shows.
    el.addEventListener('input', (event) => {
      if (c.composing || event.isComposing) return;
      propose(c, originOf(event.inputType));
    });
    // A composition is left alone while it is in progress and goes to the model at its commit.
    el.addEventListener('compositionstart', () => {
      c.composing = true;
      c.before = { value: el.value, start: el.selectionStart, end: el.selectionEnd };
    });
    el.addEventListener('compositionend', (event) => {
      c.composing = false;
      // A composition the browser began before this box had the focus has no start here: what
      // stood is the text without the commit, which ends at the caret.
      let before = c.before;
      if (!before && event.data && el.selectionEnd >= event.data.length) {
        const start = el.selectionEnd - event.data.length;
        before = { value: el.value.slice(0, start) + el.value.slice(el.selectionEnd), start, end: start };
      }
      const later = c.deferred; // the model's word on the text box that came during the composition
      c.before = null;
      c.deferred = null;
      const value = el.value;
      const inserted = before && value !== before.value
        ? value.slice(before.start, value.length - (before.value.length - before.end)) : '';
      if (!later && modelFocus === c.name) {
        if (before && value !== before.value) propose(c, 'composed');
        return;
      }
      // The text box stands as the model left it; the commit goes where the model has the focus.
      if (later) {
        el.value = later.value;
        const at = Math.min(later.caret ?? before?.start ?? later.value.length, later.value.length);
        el.setSelectionRange(at, at);
      } else if (before) {
        el.value = before.value;
        el.setSelectionRange(before.start, before.end);
      }
      const target = focused();
      if (inserted && target && target.kind === 'textbox') insert(target, inserted, 'composed');
      showFocus();
    });
    el.addEventListener('paste', (event) => {
      event.preventDefault();
      if (boxes.length) return;
      // The clipboard's text as it is (line breaks and all): the model keeps what fits.
      insert(c, event.clipboardData.getData('text/plain'), 'pasted');
    });
    el.addEventListener('dragstart', () => {
      drag = { control: c.name, start: el.selectionStart, end: el.selectionEnd,
        text: el.value.slice(el.selectionStart, el.selectionEnd) };
    });
    el.addEventListener('dragend', () => {
      drag = null;
    });
    // Moves come together into one selectionchange; a key's own move is seen when it is released.
    el.addEventListener('selectionchange', () => reportCaret(c));
    el.addEventListener('keyup', () => reportCaret(c));
    el.addEventListener('dragover', (event) => event.preventDefault());
    el.addEventListener('drop', (event) => dropped(c, event));
  }

  function applyText(c, op) {
    // Kept for the commit while a composition is in progress.
    if (c.composing) {
      c.deferred = op;
      return;
    }
    if (c.el.value !== op.value) c.el.value = op.value;
    if (op.caret !== undefined && document.activeElement === c.el) {
      c.el.setSelectionRange(op.caret, op.caret);
      knownCaret(c);
    }
  }

  // ---- The page's views: one entry a kind, named as the model names it ----

  const views = {
    frame: {
      create() {
        return document.createElement('div');
      },
      // A group named by its caption; one without a caption would be a group a reader names with
      // nothing, and is none.
      caption(c, caption) {
        if (caption) {
          c.el.setAttribute('role', 'group');
          c.el.setAttribute('aria-label', caption);
        } else {
          c.el.removeAttribute('role');
          c.el.removeAttribute('aria-label');
        }
      },
    },
    label: {
      create(data) {
        const el = document.createElement('div');
        if (data.autosize) el.classList.add('auto');
        el.style.textAlign = ['left', 'right', 'center'][data.align] || 'left';
        return el;
      },
      // An AutoSize label grows from its table size.
      size(el, data) {
        if (!data.autosize) return false;
        el.style.minWidth = data.width + 'px';
        el.style.minHeight = data.height + 'px';
        return true;
      },
      caption(c, caption) {
        c.el.textContent = caption;
      },
    },
    textbox: {
      create(data) {
        const el = document.createElement(data.multiline ? 'textarea' : 'input');
        if (!data.multiline) el.type = 'text';
        el.value = data.text;
        el.autocomplete = 'off';
        el.spellcheck = false;
        el.setAttribute('autocapitalize', 'off');
        return el;
      },
      wire: wireTextBox,
      apply: {
        text: applyText,
        maxlength(c, op) {
          c.data.maxlength = op.value;
        },
        named: nameTextBox,
        refused,
      },
      // A text box is named by the sentence its row reads, as the model says and as on the
      // desktop; it follows the captions the program sets.
      join(c) {
        nameTextBox(c, { value: c.data.named });
      },
    },
    button: {
      create() {
        const el = document.createElement('button');
        el.type = 'button';
        el.appendChild(document.createElement('span'));
        return el;
      },
      caption(c, caption) {
        c.el.firstChild.textContent = caption;
        if (!building) fitButtons([c]);
      },
      shown: (c) => fitButtons([c]),
      fits: true,
    },
  };

  function setEnabled(c, enabled) {
    if ('disabled' in c.el) c.el.disabled = !enabled;
    else c.el.classList.toggle('disabled', !enabled);
  }

  function setVisible(c, visible) {
    c.el.hidden = !visible;
    if (visible && c.view.shown) c.view.shown(c);
  }

  function closeBoxes() {
    for (const dialog of boxes.splice(0)) {
      dialog.close();
      dialog.remove();
    }
  }

  let building = false;
  function build(form) {
    building = true;
    closeBoxes();
    controls.clear();
    // The caption, then which program: eight open tabs told apart.
    document.title = form.caption + ' — ' + programName.textContent;
    titleEl.textContent = form.caption;
    client.style.width = form.width + 'px';
    client.style.height = form.height + 'px';
    client.textContent = '';
    let serial = 0;
    for (const data of form.controls) {
      const view = views[data.kind];
      if (!view) throw new Error('sin vista para ' + data.kind);
      const el = view.create(data);
      el.id = 'c' + serial++;
      el.classList.add('c', data.kind);
      el.dataset.control = data.name;
      const s = el.style;
      s.left = data.left + 'px';
      s.top = data.top + 'px';
      if (!view.size || !view.size(el, data)) {
        s.width = data.width + 'px';
        s.height = data.height + 'px';
      }
      s.fontFamily = family(data.font.face);
      s.fontSize = data.font.size + 'px';
      s.fontWeight = String(data.font.weight);
      s.fontStyle = data.font.italic ? 'italic' : 'normal';
      if (data.font.underline) s.textDecoration = 'underline';
      const c = { el, kind: data.kind, view, data, name: data.name, focusable: data.focusable,
        presses: data.presses };
      controls.set(data.name, c);
      const parent = data.container ? controls.get(data.container) : null;
      (parent ? parent.el : client).appendChild(el);
      if (view.caption) view.caption(c, data.caption || '');
      setEnabled(c, data.enabled);
      el.hidden = !data.visible;
      wireControl(c);
      if (view.wire) view.wire(c);
    }
    for (const c of controls.values()) if (c.view.join) c.view.join(c);
    building = false;
    fitButtons(fitted());
    statusEl.textContent = '';
    windowEl.dataset.ready = 'true';
    legible(form);
    modelFocus = form.focus;
    // The window takes the focus, also after "Empezar de nuevo" in the bar, and opens at its
    // start, as a window does, wherever its focus is.
    showFocus(true, true);
    tellPanes();
  }

  // What every control does with the pointer: a click into one that takes the focus gives it
  // the focus; one that takes a press is pressed; a click on anything else (a label, a frame,
  // the window's background) leaves the focus where it was.
  function wireControl(c) {
    const el = c.el;
    el.addEventListener('focus', () => {
      if (modelFocus === c.name || boxes.length) return;
      modelFocus = c.name;
      deliver({ type: 'focus', control: c.name });
    });
    el.addEventListener('click', (event) => {
      if (!c.presses) return;
      event.preventDefault();
      if (!boxes.length) deliver({ type: 'press', control: c.name });
    });
  }

  // The window keeps its focus, as a desktop window does: where the browser drops it (a click on
  // a disabled control, on the page around the window), it goes back where the model has it.
  client.addEventListener('focusout', (event) => {
    if (ended || boxes.length) return;
    const to = event.relatedTarget;
    if (to && (client.contains(to) || !client.contains(to) && to !== document.body)) return;
    setTimeout(() => {
      if (!boxes.length && (!document.activeElement || document.activeElement === document.body)) showFocus();
    }, 0);
  });

  client.addEventListener('mousedown', (event) => {
    if (ended || event.button !== 0) return;
    const hit = event.target.closest('[data-control]');
    const c = hit ? controls.get(hit.dataset.control) : null;
    // A button is focused by its press; what takes no focus keeps it where it is.
    if (!c || !c.focusable || c.presses) event.preventDefault();
  }, true);

  function apply(op) {
    if (op.op === 'focus') {
      modelFocus = op.control;
      showFocus();
      return;
    }
    const c = controls.get(op.control);
    if (!c) return;
    const own = c.view.apply && c.view.apply[op.op];
    if (own) {
      own(c, op);
      return;
    }
    switch (op.op) {
      case 'caption':
        if (c.view.caption) c.view.caption(c, op.value);
        break;
      case 'visible':
        setVisible(c, op.value);
        break;
      case 'enabled':
        setEnabled(c, op.value);
        break;
      case 'focusable':
        c.focusable = op.value;
        break;
    }
  }

  function nameTextBox(c, op) {
    if (op.value) c.el.setAttribute('aria-label', op.value);
    else c.el.removeAttribute('aria-label');
  }

  // The polite live region says what a sighted user reads as a unit when a handler has ended: a
  // row of a table, a count with its name. Emptied first, so that the same words are said again.
  let sayTimer = 0;
  function say(lines) {
    clearTimeout(sayTimer);
    live.textContent = '';
    sayTimer = setTimeout(() => {
      live.textContent = lines.join('. ');
    }, 50);
  }

  function update(message) {
    for (const op of message.changes) apply(op);
    if (message.say) say(message.say);
  }

  function undoKey(event) {
    const k = event.key.toLowerCase();
    if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
    if (k === 'z') return event.shiftKey ? 'redo' : 'undo';
    if (k === 'y') return 'redo';
    return null;
  }

  // The keys the page answers itself: Tab, undo and redo (the model's, not the browser's), and
  // Space or Enter on a control that takes a press. Every other key is the browser's to edit.
  document.addEventListener('keydown', (event) => {
    if (event.key === 'F6' && !event.ctrlKey && !event.altKey && !event.metaKey) {
      event.preventDefault();
      // A message box is modal: the bar under it is out of reach, as on the desktop.
      if (!boxes.length) otherPane();
      return;
    }
    if (ended || bar.contains(event.target)) return;
    // An input method's keys are its own until it commits.
    if (event.isComposing || event.keyCode === 229) return;
    if (boxes.length) {
      // The message box keeps the focus on its one button, as on the desktop, and the browser's
      // undo, which spans the document, never reaches the window under it.
      if (event.key === 'Tab' || undoKey(event)) event.preventDefault();
      return;
    }
    const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
    if (event.key === 'Tab' && plain) {
      event.preventDefault();
      deliver({ type: 'tab', forward: !event.shiftKey });
      return;
    }
    const c = focused();
    const undoing = undoKey(event);
    if (undoing) {
      event.preventDefault();
      if (c && c.kind === 'textbox') undo(c, undoing === 'redo');
      return;
    }
    if (c && c.presses && plain && (event.key === ' ' || event.key === 'Enter')) {
      event.preventDefault();
      deliver({ type: 'press', control: c.name });
    }
  }, true);

  function openBox(message) {
    const dialog = document.createElement('dialog');
    dialog.className = 'box';
    dialog.setAttribute('role', 'alertdialog');
    dialog.dataset.messageBox = String(message.box);
    if (message.error) dialog.dataset.error = String(message.error);
    const id = 'box' + message.box;
    const title = document.createElement('div');
    title.className = 'title';
    title.id = id + '-title';
    title.textContent = program;
    const body = document.createElement('div');
    body.className = 'body';
    if (message.error) {
      const icon = document.createElement('span');
      icon.className = 'icon';
      icon.setAttribute('aria-hidden', 'true');
      icon.textContent = '\u2716';
      body.appendChild(icon);
    }
    const text = document.createElement('p');
    text.className = 'message';
    text.id = id + '-message';
    text.textContent = message.message;
    body.appendChild(text);
    const buttons = document.createElement('div');
    buttons.className = 'buttons';
    const ok = document.createElement('button');
    ok.type = 'button';
    ok.textContent = 'Aceptar';
    ok.autofocus = true;
    buttons.appendChild(ok);
    dialog.append(title, body, buttons);
    dialog.setAttribute('aria-labelledby', title.id);
    dialog.setAttribute('aria-describedby', text.id);
    const close = () => {
      if (boxes[boxes.length - 1] !== dialog) return;
      boxes.pop();
      dialog.close();
      dialog.remove();
      // The handler that opened it goes on, and may open another.
      deliver({ type: 'close', box: message.box });
      showFocus();
    };
    ok.addEventListener('click', close);
    // A click on the box's text or around it leaves the focus on its one button.
    dialog.addEventListener('mousedown', (event) => {
      if (event.target !== ok) event.preventDefault();
    });
    // Escape closes the message box as its one button does.
    dialog.addEventListener('cancel', (event) => {
      event.preventDefault();
      close();
    });
    document.body.appendChild(dialog);
    boxes.push(dialog);
    dialog.showModal();
    ok.focus();
  }

  function end(reason) {
    if (ended) return;
    ended = true;
    clearTimeout(wakeTimer);
    closeBoxes();
    client.inert = true;
    statusEl.className = 'status ended';
    statusEl.dataset.programEnded = 'true';
    statusEl.setAttribute('role', 'alert');
    statusEl.textContent = (reason || 'El programa terminó.') + ' Pulse «Empezar de nuevo» para volver a empezar.';
  }

  // ---- The page's clock: the model's timers run on it ----

  function wake(at) {
    clearTimeout(wakeTimer);
    if (at === null || at === undefined) return;
    wakeTimer = setTimeout(() => deliver({ type: 'time', now: Date.now() }), Math.max(0, at - Date.now()));
  }
  // A tab the browser throttled in the background, or kept frozen, catches up when it is seen.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') deliver({ type: 'time', now: Date.now() });
  });
  window.addEventListener('pageshow', (event) => {
    if (event.persisted) deliver({ type: 'time', now: Date.now() });
  });

  // The journal is read from the module and written when the page is idle, and at once when the
  // tab is hidden or left: after long work the journal is large, and the key that added to it
  // waits for neither. The module says when it has changed since it was last read.
  let unwritten = false;
  const whenIdle = window.requestIdleCallback ? (run) => requestIdleCallback(run, { timeout: 250 })
    : (run) => setTimeout(run, 50);
  function keep() {
    if (!unwritten) whenIdle(write);
    unwritten = true;
  }

  function write() {
    if (!unwritten || !forms) return;
    unwritten = false;
    let data = null;
    try {
      data = forms.journal();
    } catch (error) {
      // A module that stopped: what was written last stands.
      console.error(error);
    }
    if (data === null) return;
    try {
      sessionStorage.setItem(journalKey, data);
    } catch {
      // No room for it: a reload starts afresh rather than at a point the pupil has left.
      forget();
    }
  }
  window.addEventListener('pagehide', write);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') write();
  });

  function forget() {
    unwritten = false;
    try {
      sessionStorage.removeItem(journalKey);
    } catch {
      // No storage at all.
    }
  }

  function received(message) {
    switch (message.type) {
      case 'form':
        build(message);
        break;
      case 'update':
        update(message);
        break;
      case 'box':
        openBox(message);
        break;
      case 'end':
        end(message.reason);
        break;
      case 'wake':
        wake(message.at);
        break;
      case 'journal':
        keep();
        break;
    }
  }

  // Starts the program: where this tab has a journal, the module replays it and the window
  // stands as it was left; fresh otherwise.
  function start() {
    const mine = ++run;
    let kept = null;
    try {
      kept = sessionStorage.getItem(journalKey);
    } catch {
      // No storage: a fresh start.
    }
    if (typeof createForms !== 'function') {
      end('El programa no se pudo cargar.');
      return;
    }
    createForms().then((module) => {
      if (mine !== run) return;
      forms = module;
      const send = (message) => {
        if (mine === run) received(message);
      };
      let failed = null;
      delivering = true;
      try {
        module.start({ program, journal: kept, send });
      } catch (error) {
        failed = error;
      } finally {
        delivering = false;
      }
      if (failed && !kept) stopped(failed);
      if (failed && kept) {
        // A journal this module cannot take up: start afresh rather than not at all.
        console.error(failed);
        forget();
        start();
      }
    }, (error) => {
      if (mine !== run) return;
      console.error(error);
      end('El programa no se pudo cargar en este navegador.');
    });
  }

  // "Empezar de nuevo": the journal goes, and a fresh module runs the program from its start.
  restartEl.addEventListener('click', () => {
    forget();
    clearTimeout(wakeTimer);
    closeBoxes();
    forms = null;
    ended = false;
    client.inert = false;
    delete statusEl.dataset.programEnded;
    statusEl.setAttribute('role', 'status');
    statusEl.className = 'status';
    statusEl.textContent = 'Abriendo ' + program + '…';
    start();
  });

  // The window is never scaled down: on a narrow screen it scrolls sideways. Where a finger
  // taps it (page.css), it is enlarged whole until its smallest text is 12 px and its smallest
  // control 24 px.
  function legible(form) {
    let font = Infinity;
    for (const data of form.controls) font = Math.min(font, data.font.size);
    // Hidden controls too, at the size they will have when shown.
    let target = Infinity;
    for (const c of controls.values()) {
      if (c.el.matches('button, input, textarea, select')) target = Math.min(target, c.data.width, c.data.height);
    }
    windowEl.style.setProperty('--legible', String(Math.max(1, 12 / font, 24 / target)));
  }

  // How to reach the bar, said once, after the window's first focus, through a live region of its
  // own (a reader says a landmark's description nowhere, and a region's text that stood from the
  // start twice); the bar and the window are described by it too.
  const PANES = 'F6 y Mayúsculas+F6 pasan entre la ventana y la barra de la página.';
  let told = false;
  function tellPanes() {
    if (told) return;
    told = true;
    setTimeout(() => {
      panes.textContent = PANES;
    }, 50);
  }

  // F6 and Shift+F6 go between the page's two panes, the bar and the window, as between the panes
  // of a desktop window; each keeps where its focus was.
  let barFocus = null;
  bar.addEventListener('focusin', (event) => {
    barFocus = event.target;
  });
  function otherPane() {
    if (bar.contains(document.activeElement)) {
      showFocus(true);
    } else {
      const first = bar.querySelector('a[href], button:not(:disabled)');
      (barFocus && bar.contains(barFocus) ? barFocus : first).focus();
    }
  }
  // Past the bar's last control, Tab goes on into the window, where the model has the focus.
  bar.addEventListener('keydown', (event) => {
    if (event.key !== 'Tab' || event.shiftKey || event.ctrlKey || event.altKey || event.metaKey) return;
    const stops = bar.querySelectorAll('a[href], button:not(:disabled)');
    if (event.target !== stops[stops.length - 1] || !focused()) return;
    event.preventDefault();
    showFocus(true);
  });
  // The launcher comes back with the focus on the program just left.
  try {
    sessionStorage.setItem('launcher.left', program);
  } catch {
    // No storage (a file opened where it has none): the link's fragment says it.
  }

  start();
})();
