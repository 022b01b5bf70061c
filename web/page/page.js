'use strict';
// A host of a program that runs on the server, as the desktop window is: it draws what the
// session says and hands it what the user does, in order, as the model's user actions. It keeps
// none of the model's rules: which control takes the focus or a press, where Tab goes, what an
// edit keeps and what undo brings back all come from the session. Every text is set as text,
// never as markup.
(() => {
  const program = document.body.dataset.program;
  const windowEl = document.getElementById('window');
  const titleEl = document.getElementById('title');
  const client = document.getElementById('client');
  const live = document.getElementById('live');
  const statusEl = document.getElementById('status');
  const bar = document.getElementById('bar');
  const programName = document.getElementById('program-name');
  const restartEl = document.getElementById('restart');

  const controls = new Map(); // full name -> {el, kind, view, data, name}
  let modelFocus = null; // where the model has the focus, as far as the page knows
  let ended = false;
  const boxes = []; // open message boxes, innermost last
  // Boxes the user closed here: a resume redraws the window as it stood before the session
  // took that close, and does not open them again.
  const closedBoxes = new Set();
  let conn = null;

  // Input in order, as a desktop's event queue delivers it: while an action whose answer may
  // move the focus or change what the next edit keeps is unanswered, what the user does next
  // is held, in order, and then delivered where the model says the focus is.
  let answered = 0; // the last action the session has answered
  let waitFor = 0; // the action the held input waits for
  let modal = false; // a handler waits in a message box that is opening
  const held = [];
  // Answers to actions the page has moved past say nothing new of the focus or of a text box edited
  // since: the answer to the later action brings the model's word.
  let focusSeq = 0;
  const editSeq = new Map(); // text box -> number of its last edit
  // Typing shown before its answer, where the session said it stands as typed: what each such
  // edit spent of the room the session gave.
  let spent = [];

  function send(message, waits) {
    if (ended) return 0;
    const seq = conn.send(message);
    if (message.type === 'tab' || message.type === 'focus' || message.type === 'press') focusSeq = seq;
    if (message.control && (message.type === 'edit' || message.type === 'undo' || message.type === 'drop')) {
      editSeq.set(message.control, seq);
    }
    if (message.type === 'drop' && message.source) editSeq.set(message.source, seq);
    if (waits) waitFor = seq;
    return seq;
  }

  function waiting() {
    return !ended && !boxes.length && (answered < waitFor || modal);
  }

  // What came while waiting, once the answer is in: each as if it came now.
  function release() {
    // Not into a composition in progress: what was held goes in after its commit, in order.
    while (held.length && !waiting() && !composing()) replay(held.shift());
  }

  function composing() {
    for (const c of controls.values()) if (c.composing) return true;
    return false;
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

  function fitButton(c) {
    // Where the face is a little wider than the button, narrow it rather than clip the caption.
    const span = c.el.firstChild;
    span.style.transform = '';
    const room = c.el.clientWidth - 8;
    const need = span.offsetWidth;
    if (need > room && room > 0) span.style.transform = `scaleX(${Math.max(0.7, room / need)})`;
  }

  // ---- Text boxes: every edit is a proposal to the model ----

  // How an edit came, in the model's words: it decides what is refused and what is cut to fit.
  function originOf(inputType) {
    if (inputType === 'insertCompositionText' || inputType === 'insertReplacementText') return 'composed';
    if (inputType && inputType.startsWith('insertFrom')) return 'pasted';
    if (inputType && (inputType.startsWith('insert') || inputType.startsWith('delete'))) return 'typed';
    return 'other';
  }

  // What the session says may be shown at once: typing of plain characters into a text box whose
  // edits run no handler, within the room it named. Anything else waits for the model's answer.
  function standsAsTyped(c, data) {
    if (c.reacts || !data || /[\r\n\u2028\u2029]/.test(data)) return false;
    if (c.ahead < 0) return true;
    let left = c.ahead;
    for (const s of spent) if (s.control === c.name) left -= s.count;
    return data.length <= left;
  }

  function sendEdit(c, text, origin, shown, caret) {
    const message = { type: 'edit', control: c.name, text, origin, shown };
    if (shown) c.shown = text;
    if (caret !== undefined) message.caret = caret;
    // Shown before the answer only where the model takes it as it is and nothing else happens.
    const seq = send(message, !shown || c.reacts || origin !== 'typed');
    return seq;
  }

  // Inserts what was typed, composed or pasted over the selection: shown at once where the model
  // said it stands, otherwise proposed, and shown when the answer comes.
  function insert(c, data, origin, nativeEvent) {
    const el = c.el;
    const start = el.selectionStart;
    const end = el.selectionEnd;
    if (origin === 'typed' && standsAsTyped(c, data)) {
      if (nativeEvent) {
        c.native = 'typed'; // the browser inserts it; its input event sends it
        return;
      }
      el.setRangeText(data, start, end, 'end');
      const seq = sendEdit(c, el.value, origin, true);
      spent.push({ seq, control: c.name, count: data.length });
      return;
    }
    if (nativeEvent) nativeEvent.preventDefault();
    sendEdit(c, el.value.slice(0, start) + data + el.value.slice(end), origin, false, start + data.length);
  }

  // Backspace or Delete held while waiting, done once the answer is in: the selection, or one
  // character (a surrogate pair whole) before or after the caret.
  function erase(c, forward) {
    const el = c.el;
    let start = el.selectionStart;
    let end = el.selectionEnd;
    if (start === end) {
      if (forward && end < el.value.length) end += /[\uD800-\uDBFF]/.test(el.value[end]) ? 2 : 1;
      if (!forward && start > 0) start -= /[\uDC00-\uDFFF]/.test(el.value[start - 1]) && start > 1 ? 2 : 1;
    }
    if (start === end) return;
    el.setRangeText('', start, end, 'end');
    sendEdit(c, el.value, 'typed', true);
  }

  function paste(c, text) {
    const el = c.el;
    const start = el.selectionStart;
    sendEdit(c, el.value.slice(0, start) + text + el.value.slice(el.selectionEnd), 'pasted', false,
      start + text.length);
  }

  function undo(c, redo) {
    send({ type: 'undo', control: c.name, redo }, true);
  }

  // Where the caret or the selection stands, told to the session as it moves (the model decides
  // whether that ends a step of typing); the same place is not told twice.
  function reportCaret(c) {
    const el = c.el;
    const at = `${el.selectionStart},${el.selectionEnd}`;
    if (ended || boxes.length || document.activeElement !== el || c.caretSent === at) return;
    c.caretSent = at;
    send({ type: 'caret', control: c.name, from: el.selectionStart, to: el.selectionEnd }, false);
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
  // whole where it does not fit, so that the source keeps its text), or a copy cut to fit.
  let drag = null; // the text box a drag started in, and what it lends
  function dropped(c, event) {
    event.preventDefault();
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
    if (waiting()) held.push({ send: message });
    else send(message, true);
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
        // The browser's history spans the page; each text box has its own, in the session.
        event.preventDefault();
        if (waiting()) held.push({ undo: type === 'historyRedo' });
        else undo(c, type === 'historyRedo');
        return;
      }
      // A composition is left alone while it is in progress; its commit goes to the model.
      if (c.composing || event.isComposing || type === 'insertCompositionText') return;
      // A drop comes whole through its drop event.
      if (type === 'insertFromDrop' || type === 'deleteByDrag') {
        event.preventDefault();
        return;
      }
      const breaks = type === 'insertLineBreak' || type === 'insertParagraph';
      const data = breaks ? '\n' : event.data;
      if (waiting()) {
        event.preventDefault();
        if (type.startsWith('delete')) held.push({ erase: /Forward/.test(type) });
        else if (data) held.push({ insert: data, origin: originOf(type) });
        return;
      }
      if (breaks || type === 'insertText' || type === 'insertReplacementText') {
        insert(c, data || '', breaks ? 'typed' : originOf(type), event);
        return;
      }
      // Taking out always stands; the browser does it and its input event sends it.
      c.native = originOf(type);
    });
    el.addEventListener('input', (event) => {
      if (c.composing || event.isComposing) return;
      if (!c.native) {
        // A change the page did not let through (a script's, an extension's): the text box goes
        // back to what it showed, and the model answers the text it proposes.
        const text = el.value;
        el.value = c.shown;
        if (waiting()) held.push({ send: { type: 'edit', control: c.name, text, origin: originOf(event.inputType), shown: false } });
        else sendEdit(c, text, originOf(event.inputType), false);
        return;
      }
      const origin = c.native;
      const typeAhead = c.native === 'typed' && event.inputType === 'insertText';
      c.native = null;
      const seq = sendEdit(c, el.value, origin, true, el.selectionEnd);
      if (typeAhead) spent.push({ seq, control: c.name, count: (event.data || '').length });
    });
    el.addEventListener('compositionstart', () => {
      c.composing = true;
      c.before = { value: el.value, start: el.selectionStart, end: el.selectionEnd };
    });
    el.addEventListener('compositionend', (event) => {
      c.composing = false;
      // What was held while it was in progress goes in once the commit is placed.
      queueMicrotask(release);
      const behind = waiting() || held.length > 0;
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
      // The commit is one edit: shown as it stands only where the session said it takes it as
      // typed; otherwise the text box shows what stands, and the model's answer what the commit
      // leaves (refused whole where it does not fit, as the desktop refuses it).
      const here = modelFocus === c.name;
      if (!later && inserted && here && !behind && standsAsTyped(c, inserted)) {
        const seq = sendEdit(c, value, 'composed', true, el.selectionEnd);
        spent.push({ seq, control: c.name, count: inserted.length });
        return;
      }
      if (later) {
        el.value = later.value;
        c.shown = later.value;
        const at = Math.min(later.caret ?? before?.start ?? later.value.length, later.value.length);
        el.setSelectionRange(at, at);
      } else if (before) {
        el.value = before.value;
        el.setSelectionRange(before.start, before.end);
      }
      // The commit goes where the model has the focus by now, as the desktop delivers it.
      if (inserted && behind) held.push({ insert: inserted, origin: 'composed' });
      else if (inserted && here) insert(c, inserted, 'composed');
      else if (inserted) replay({ insert: inserted, origin: 'composed' });
      showFocus();
    });
    el.addEventListener('paste', (event) => {
      event.preventDefault();
      const text = event.clipboardData.getData('text/plain');
      if (waiting()) held.push({ paste: text });
      else paste(c, text);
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

  function applyText(c, op, ack) {
    // Stale where the text box was edited after the action answered; kept for the commit while a
    // composition is in progress.
    if (ack < (editSeq.get(c.name) || 0)) return;
    if (c.composing) {
      c.deferred = op;
      return;
    }
    if (c.el.value !== op.value) c.el.value = op.value;
    c.shown = op.value;
    if (op.caret !== undefined && document.activeElement === c.el) c.el.setSelectionRange(op.caret, op.caret);
  }

  // ---- The page's views: one entry a kind, named as the session names it ----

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
      init(c, data) {
        c.shown = c.el.value;
        c.ahead = data.ahead;
        c.reacts = data.reacts;
      },
      wire: wireTextBox,
      apply: {
        text: applyText,
        ahead(c, op) {
          c.ahead = op.value;
        },
        maxlength(c, op) {
          c.data.maxlength = op.value;
        },
        refused,
      },
      // A text box is named by the label the model says, as on the desktop.
      join(c) {
        const label = c.data.label ? controls.get(c.data.label) : null;
        if (label) c.el.setAttribute('aria-labelledby', label.el.id);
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
        fitButton(c);
      },
      shown: fitButton,
      join: fitButton,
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

  function build(form) {
    // After a resume the form stands at the last action the session took: a text box edited or a
    // focus moved after that keeps what the page shows, and the answer to that action follows.
    const resumed = typeof form.ack === 'number';
    const kept = new Map();
    if (resumed) {
      for (const [name, seq] of editSeq) {
        const c = controls.get(name);
        if (seq > form.ack && c) kept.set(name, c.el.value);
      }
    }
    const keptFocus = resumed && focusSeq > form.ack ? modelFocus : undefined;
    for (const dialog of boxes.splice(0)) {
      dialog.close();
      dialog.remove();
    }
    controls.clear();
    answered = resumed ? Math.max(answered, form.ack) : 0;
    if (!resumed) {
      waitFor = 0;
      held.length = 0;
    }
    modal = false;
    spent = [];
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
      if (kept.has(data.name)) el.value = kept.get(data.name);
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
      if (view.init) view.init(c, data);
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
    if (!statusEl.classList.contains('back')) statusEl.textContent = '';
    windowEl.dataset.ready = 'true';
    legible(form);
    modelFocus = keptFocus !== undefined ? keptFocus : form.focus;
    // A fresh window takes the focus ("Empezar de nuevo" is in the bar); a resumed one leaves it.
    // Either opens at its start, as a window does, wherever its focus is.
    showFocus(!resumed, true);
  }

  // What every control does with the pointer: a click into one that takes the focus gives it
  // the focus; one that takes a press is pressed; a click on anything else (a label, a frame,
  // the window's background) leaves the focus where it was.
  function wireControl(c) {
    const el = c.el;
    el.addEventListener('focus', () => {
      if (modelFocus === c.name || boxes.length) return;
      modelFocus = c.name;
      send({ type: 'focus', control: c.name }, true);
    });
    el.addEventListener('click', (event) => {
      if (!c.presses) return;
      event.preventDefault();
      if (swallowClick) {
        swallowClick = false;
        return;
      }
      if (waiting()) held.push({ click: c.name });
      else send({ type: 'press', control: c.name }, true);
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

  let swallowClick = false;
  client.addEventListener('mousedown', (event) => {
    if (ended || event.button !== 0) return;
    const hit = event.target.closest('[data-control]');
    const c = hit ? controls.get(hit.dataset.control) : null;
    if (waiting()) {
      event.preventDefault();
      if (c && (c.presses || c.focusable)) held.push({ click: c.name });
      swallowClick = !!(c && c.presses);
      return;
    }
    swallowClick = false;
    // A button is focused by its press; what takes no focus keeps it where it is.
    if (!c || !c.focusable || c.presses) event.preventDefault();
  }, true);

  function apply(op, ack) {
    if (op.op === 'focus') {
      if (ack < focusSeq) return;
      modelFocus = op.control;
      showFocus();
      return;
    }
    const c = controls.get(op.control);
    if (!c) return;
    const own = c.view.apply && c.view.apply[op.op];
    if (own) {
      own(c, op, ack);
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
    for (const op of message.changes) apply(op, message.ack);
    answered = Math.max(answered, message.ack);
    modal = !!message.modal;
    spent = spent.filter((s) => s.seq > answered);
    if (message.say) say(message.say);
    release();
  }

  // One input held while waiting, delivered now where the model has the focus.
  function replay(item) {
    if (boxes.length) {
      // A message box takes only what closes it; the window under it takes nothing.
      if (item.key && ['Enter', ' ', 'Escape'].includes(item.key.key)) closeBox();
      return;
    }
    if (item.send) {
      send(item.send, true);
      return;
    }
    if (item.click) {
      const c = controls.get(item.click);
      if (c && c.presses) send({ type: 'press', control: c.name }, true);
      else if (c && c.focusable) send({ type: 'focus', control: c.name }, true);
      return;
    }
    if (item.key) {
      if (keyNow(item.key)) return;
    }
    const c = focused();
    if (!c || c.kind !== 'textbox' || document.activeElement !== c.el) return;
    if (item.undo !== undefined) undo(c, item.undo);
    else if (item.paste !== undefined) paste(c, item.paste);
    else if (item.insert !== undefined) insert(c, item.insert, item.origin);
    else if (item.erase !== undefined) erase(c, item.erase);
    else if (item.key) typeKey(c, item.key);
  }

  // A held key into a text box: what the browser would have done with it.
  function typeKey(c, key) {
    const el = c.el;
    if (key.ctrl || key.alt || key.meta) {
      if (key.ctrl && key.key.toLowerCase() === 'a') el.select();
      reportCaret(c);
      return;
    }
    if (key.key === 'Backspace' || key.key === 'Delete') {
      erase(c, key.key === 'Delete');
    } else if (key.key === 'Enter') {
      if (el.tagName === 'TEXTAREA') insert(c, '\n', 'typed');
    } else if (key.key === 'ArrowLeft' || key.key === 'ArrowRight' || key.key === 'Home' || key.key === 'End') {
      const to = key.key === 'Home' ? 0 : key.key === 'End' ? el.value.length
        : Math.max(0, Math.min(el.value.length, el.selectionStart + (key.key === 'ArrowLeft' ? -1 : 1)));
      el.setSelectionRange(to, to);
      reportCaret(c);
    } else if ([...key.key].length === 1) {
      insert(c, key.key, 'typed');
    }
  }

  function undoKey(key) {
    const k = key.key.toLowerCase();
    if (!(key.ctrl || key.meta) || key.alt) return null;
    if (k === 'z') return key.shift ? 'redo' : 'undo';
    if (k === 'y') return 'redo';
    return null;
  }

  // A key the page answers itself, now or when released: Tab, undo and redo, and a press of the
  // control that has the focus. Whether it was one of those.
  function keyNow(key) {
    if (key.key === 'Tab' && !key.ctrl && !key.alt && !key.meta) {
      send({ type: 'tab', forward: !key.shift }, true);
      return true;
    }
    const c = focused();
    const undoing = undoKey(key);
    if (undoing) {
      if (c && c.kind === 'textbox') undo(c, undoing === 'redo');
      return true;
    }
    if (c && c.presses && (key.key === ' ' || key.key === 'Enter') && !key.ctrl && !key.alt && !key.meta) {
      send({ type: 'press', control: c.name }, true);
      return true;
    }
    return false;
  }

  function record(event) {
    return { key: event.key, shift: event.shiftKey, ctrl: event.ctrlKey, alt: event.altKey, meta: event.metaKey };
  }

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
      if (event.key === 'Tab' || undoKey(record(event))) event.preventDefault();
      return;
    }
    if (['Shift', 'Control', 'Alt', 'Meta', 'CapsLock'].includes(event.key)) return;
    const key = record(event);
    if (waiting()) {
      // A paste is held by its paste event, with what it brings.
      const k = event.key.toLowerCase();
      if ((event.ctrlKey && (k === 'v' || k === 'c')) || (event.shiftKey && event.key === 'Insert')) return;
      event.preventDefault();
      held.push({ key });
      return;
    }
    if (keyNow(key)) event.preventDefault();
  }, true);

  function closeBox() {
    const top = boxes[boxes.length - 1];
    if (top) top.closeBox();
  }

  function openBox(message) {
    if (closedBoxes.has(message.box)) return;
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
    // Under a modal box the page's status line is inert, unheard and partly hidden: the box
    // says it too.
    const said = document.createElement('div');
    said.className = 'said';
    said.setAttribute('role', 'status');
    dialog.said = said;
    dialog.append(title, body, buttons, said);
    dialog.setAttribute('aria-labelledby', title.id);
    dialog.setAttribute('aria-describedby', text.id);
    const close = () => {
      if (boxes[boxes.length - 1] !== dialog) return;
      boxes.pop();
      dialog.close();
      dialog.remove();
      closedBoxes.add(message.box);
      // The handler that opened it goes on: what comes next waits for it.
      send({ type: 'close', box: message.box }, true);
      showFocus();
    };
    dialog.closeBox = close;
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
    // What the user did while the message box was coming goes to it.
    release();
  }

  function end(reason) {
    if (ended) return;
    ended = true;
    for (const dialog of boxes.splice(0)) {
      dialog.close();
      dialog.remove();
    }
    client.inert = true;
    statusEl.className = 'status ended';
    statusEl.dataset.sessionEnded = 'true';
    statusEl.setAttribute('role', 'alert');
    statusEl.textContent = (reason || 'La sesión terminó.') + ' Pulse «Empezar de nuevo» para abrir otra.';
  }

  // The channel's state, said on the page and, through the status region, to a screen reader.
  let backTimer = 0;
  function showStatus(state, text) {
    clearTimeout(backTimer);
    if (state === 'ended') {
      end(text);
      return;
    }
    if (state === 'connecting') {
      // A fresh session on purpose: the window is drawn again from its form.
      if (ended) {
        ended = false;
        client.inert = false;
        delete statusEl.dataset.sessionEnded;
        statusEl.setAttribute('role', 'status');
        statusEl.className = 'status';
        statusEl.textContent = 'Abriendo ' + program + '…';
        focusSeq = 0;
        editSeq.clear();
        closedBoxes.clear();
        answered = 0;
        waitFor = 0;
        held.length = 0;
      }
      return;
    }
    if (state === 'open' && !text && statusEl.dataset.connection !== 'lost') return;
    statusEl.className = 'status ' + (state === 'lost' ? 'lost' : 'back');
    statusEl.dataset.connection = state;
    statusEl.textContent = text;
    if (boxes.length) boxes[boxes.length - 1].said.textContent = text;
    if (state === 'open' && text) {
      backTimer = setTimeout(() => {
        statusEl.className = 'status';
        statusEl.textContent = '';
      }, 4000);
    }
  }
  restartEl.addEventListener('click', () => conn.restart());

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

  conn = new Connection(program, {
    onMessage(message) {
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
      }
    },
    onStatus: showStatus,
  });
})();
