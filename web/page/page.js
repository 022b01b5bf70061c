'use strict';
// A thin view of a program that runs on the server: draws what the session says and sends the
// user's actions. Every text is set as text, never as markup.
(() => {
  const program = document.body.dataset.program;
  const stage = document.getElementById('stage');
  const windowEl = document.getElementById('window');
  const titleEl = document.getElementById('title');
  const client = document.getElementById('client');
  const live = document.getElementById('live');
  const statusEl = document.getElementById('status');
  const bar = document.getElementById('bar');
  const programName = document.getElementById('program-name');
  const restartEl = document.getElementById('restart');

  const controls = new Map(); // full name -> {el, kind, data, enabled, visible, container}
  let order = []; // full names in tab order
  let modelFocus = null; // where the model has the focus, as far as the page knows
  let ended = false;
  const boxes = []; // open message boxes, innermost last

  // Actions are numbered; an update names the last one it answers. Where the page has already
  // moved the focus or changed a box after that, the update's word on it is stale, and the
  // answer to the later action brings the model's.
  let focusSeq = 0;
  const editSeq = new Map(); // box -> number of its last edit
  let conn = null;

  function send(message) {
    if (ended) return;
    const seq = conn.send(message);
    if (message.type === 'tab' || message.type === 'focus') focusSeq = seq;
    if (message.type === 'edit') editSeq.set(message.control, seq);
  }

  // A caption's CR and LF are drawn as the signs for them, as on the desktop.
  function visible(text) {
    return text.replace(/\r/g, '\u240D').replace(/\n/g, '\u240A');
  }

  function family(face) {
    if (face === 'narrow') return '"forms-narrow", "forms-symbols", sans-serif';
    if (face === 'black') return '"Arial Black", "forms-black", "forms-symbols", sans-serif';
    return '"forms-sans", "forms-symbols", sans-serif';
  }

  // Lengths as the model counts them: a line break in a multi-line box is two characters.
  function modelLength(text, multiline) {
    if (!multiline) return text.length;
    let n = text.length;
    for (const ch of text) if (ch === '\n') n += 1;
    return n;
  }

  // What a box takes of a paste: line breaks whole in a multi-line box, the first line in a
  // one-line box, cut to the room the limit leaves.
  function fitPaste(c, text, replaced) {
    let out = text.replace(/\r\n?/g, '\n');
    if (!c.data.multiline) {
      const end = out.indexOf('\n');
      if (end >= 0) out = out.slice(0, end);
    }
    if (c.data.maxlength > 0) {
      let room = c.data.maxlength - (modelLength(c.el.value, c.data.multiline) - replaced);
      let cut = 0;
      for (const ch of out) {
        const need = ch === '\n' ? 2 : ch.length;
        if (need > room) break;
        room -= need;
        cut += ch.length;
      }
      out = out.slice(0, cut);
    }
    return out;
  }

  // How an edit came, in the model's words: it decides what is refused and what is cut to fit.
  function originOf(inputType) {
    if (!inputType) return 'other';
    if (inputType === 'insertCompositionText' || inputType === 'insertReplacementText') return 'composed';
    if (inputType.startsWith('history')) return 'undone';
    if (inputType.startsWith('insertFrom')) return 'pasted';
    if (inputType.startsWith('insert') || inputType.startsWith('delete')) return 'typed';
    return 'other';
  }

  function selectedLength(c) {
    const el = c.el;
    return modelLength(el.value.slice(el.selectionStart, el.selectionEnd), c.data.multiline);
  }

  function canTakeFocus(name) {
    const c = controls.get(name);
    if (!c || (c.kind !== 'textbox' && c.kind !== 'button')) return false;
    for (let x = c; x; x = x.container ? controls.get(x.container) : null) {
      if (!x.enabled || !x.visible) return false;
    }
    return true;
  }

  // The model's tab order, so that the focus moves at once; the session confirms it.
  function nextFocus(forward) {
    const n = order.length;
    let start = modelFocus ? order.indexOf(modelFocus) : (forward ? n - 1 : 0);
    if (start < 0) start = forward ? n - 1 : 0;
    for (let step = 1; step <= n; step++) {
      const i = forward ? (start + step) % n : (start + n - step) % n;
      if (canTakeFocus(order[i])) return order[i];
    }
    return null;
  }

  function showFocus() {
    if (boxes.length) return;
    const c = modelFocus ? controls.get(modelFocus) : null;
    if (c) {
      if (document.activeElement !== c.el) c.el.focus({ preventScroll: true });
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

  function setCaption(c, caption) {
    c.data.caption = caption;
    if (c.kind === 'button') {
      c.el.firstChild.textContent = caption;
      fitButton(c);
    } else if (c.kind === 'frame') {
      if (caption) c.el.setAttribute('aria-label', caption);
    } else {
      c.el.textContent = visible(caption);
    }
  }

  function setEnabled(c, enabled) {
    c.enabled = enabled;
    if (c.kind === 'textbox' || c.kind === 'button') c.el.disabled = !enabled;
    else c.el.classList.toggle('disabled', !enabled);
  }

  function build(form) {
    // After a resume the form stands at the last action the session took: a box edited or a
    // focus moved after that keeps what the page shows, and the answer to that action follows.
    const kept = new Map();
    if (typeof form.ack === 'number') {
      for (const [name, seq] of editSeq) {
        const c = controls.get(name);
        if (seq > form.ack && c) kept.set(name, c.el.value);
      }
    }
    const keptFocus = typeof form.ack === 'number' && focusSeq > form.ack ? modelFocus : undefined;
    for (const dialog of boxes.splice(0)) {
      dialog.close();
      dialog.remove();
    }
    controls.clear();
    // The caption, then which program: eight open tabs told apart.
    document.title = form.caption + ' — ' + programName.textContent;
    titleEl.textContent = form.caption;
    client.style.width = form.width + 'px';
    client.style.height = form.height + 'px';
    client.textContent = '';
    order = [];
    let serial = 0;
    for (const data of form.controls) {
      let el;
      if (data.kind === 'textbox') {
        el = document.createElement(data.multiline ? 'textarea' : 'input');
        if (!data.multiline) el.type = 'text';
        el.value = kept.has(data.name) ? kept.get(data.name) : data.text;
        el.autocomplete = 'off';
        el.spellcheck = false;
        el.setAttribute('autocapitalize', 'off');
      } else if (data.kind === 'button') {
        el = document.createElement('button');
        el.type = 'button';
        el.appendChild(document.createElement('span'));
      } else {
        el = document.createElement('div');
        if (data.kind === 'frame') el.setAttribute('role', 'group');
      }
      el.id = 'c' + serial++;
      el.className = 'c ' + data.kind + (data.autosize && data.kind === 'label' ? ' auto' : '');
      el.dataset.control = data.name;
      el.tabIndex = -1; // the model's tab order, not the document's
      if (data.kind === 'textbox' || data.kind === 'button') el.tabIndex = 0;
      if (data.kind === 'label' || data.kind === 'frame') el.removeAttribute('tabindex');
      const s = el.style;
      s.left = data.left + 'px';
      s.top = data.top + 'px';
      if (data.kind === 'label' && data.autosize) {
        s.minWidth = data.width + 'px';
        s.minHeight = data.height + 'px';
      } else {
        s.width = data.width + 'px';
        s.height = data.height + 'px';
      }
      s.fontFamily = family(data.font.face);
      s.fontSize = data.font.size + 'px';
      s.fontWeight = String(data.font.weight);
      s.fontStyle = data.font.italic ? 'italic' : 'normal';
      if (data.font.underline) s.textDecoration = 'underline';
      if (data.kind === 'label') s.textAlign = ['left', 'right', 'center'][data.align] || 'left';
      const c = { el, kind: data.kind, data, enabled: true, visible: true, container: data.container };
      controls.set(data.name, c);
      order.push(data.name);
      const parent = data.container ? controls.get(data.container) : null;
      (parent ? parent.el : client).appendChild(el);
      setCaption(c, data.caption || '');
      setEnabled(c, data.enabled);
      c.visible = data.visible;
      el.hidden = !data.visible;
      wire(c);
    }
    // A box is named by the label before it, as on the desktop.
    for (const c of controls.values()) {
      const label = c.data.label ? controls.get(c.data.label) : null;
      if (label) c.el.setAttribute('aria-labelledby', label.el.id);
    }
    for (const c of controls.values()) if (c.kind === 'button') fitButton(c);
    if (!statusEl.classList.contains('back')) statusEl.textContent = '';
    windowEl.dataset.ready = 'true';
    fitToScreen();
    modelFocus = keptFocus !== undefined ? keptFocus : form.focus;
    showFocus();
  }

  function wire(c) {
    const el = c.el;
    const name = c.data.name;
    el.addEventListener('focus', () => {
      if (modelFocus !== name) {
        modelFocus = name;
        send({ type: 'focus', control: name });
      }
    });
    if (c.kind === 'button') {
      el.addEventListener('click', () => send({ type: 'press', control: name }));
      return;
    }
    if (c.kind !== 'textbox') return;
    el.addEventListener('beforeinput', (event) => {
      const type = event.inputType;
      if (type === 'insertFromDrop') {
        event.preventDefault();
        return;
      }
      const breaks = type === 'insertLineBreak' || type === 'insertParagraph';
      if (breaks && !c.data.multiline) {
        event.preventDefault();
        return;
      }
      if (c.data.maxlength > 0 && (breaks || type === 'insertText')) {
        const need = breaks ? 2 : modelLength(event.data || '', c.data.multiline);
        const room = c.data.maxlength - (modelLength(el.value, c.data.multiline) - selectedLength(c));
        if (need > room) event.preventDefault();
      }
    });
    el.addEventListener('paste', (event) => {
      event.preventDefault();
      const text = fitPaste(c, event.clipboardData.getData('text/plain'), selectedLength(c));
      if (!text) return;
      el.setRangeText(text, el.selectionStart, el.selectionEnd, 'end');
      send({ type: 'edit', control: name, text: el.value, origin: 'pasted' });
    });
    el.addEventListener('input', (event) => send({ type: 'edit', control: name, text: el.value, origin: originOf(event.inputType) }));
  }

  function apply(op, ack) {
    if (op.op === 'focus') {
      if (ack < focusSeq) return;
      modelFocus = op.control;
      showFocus();
      return;
    }
    const c = controls.get(op.control);
    if (!c) return;
    switch (op.op) {
      case 'caption':
        setCaption(c, op.value);
        break;
      case 'text':
        if (ack < (editSeq.get(op.control) || 0)) break;
        if (c.el.value !== op.value) c.el.value = op.value;
        if (op.caret !== undefined && document.activeElement === c.el) c.el.setSelectionRange(op.caret, op.caret);
        break;
      case 'visible':
        c.visible = op.value;
        c.el.hidden = !op.value;
        if (op.value && c.kind === 'button') fitButton(c);
        break;
      case 'enabled':
        setEnabled(c, op.value);
        break;
      case 'maxlength':
        c.data.maxlength = op.value;
        break;
    }
  }

  function announce(changes) {
    // Results appear in labels: say them through the polite live region.
    const said = [];
    for (const op of changes) {
      if (op.op !== 'caption' || !/[^\s-]/.test(op.value)) continue;
      const c = controls.get(op.control);
      if (c && c.kind === 'label') said.push(op.value);
    }
    if (said.length) live.textContent = said.join(' ');
  }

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
      send({ type: 'close', box: message.box });
      showFocus();
    };
    ok.addEventListener('click', close);
    // Escape closes the box as its one button does.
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
      }
      return;
    }
    if (state === 'open' && !text && statusEl.dataset.connection !== 'lost') return;
    statusEl.className = 'status ' + (state === 'lost' ? 'lost' : 'back');
    statusEl.dataset.connection = state;
    statusEl.textContent = text;
    if (state === 'open' && text) {
      backTimer = setTimeout(() => {
        statusEl.className = 'status';
        statusEl.textContent = '';
      }, 4000);
    }
  }
  restartEl.addEventListener('click', () => conn.restart());

  document.addEventListener('keydown', (event) => {
    if (event.key !== 'Tab' || event.ctrlKey || event.altKey || event.metaKey || boxes.length || ended) return;
    // The bar above the window keeps the document's own order.
    if (bar.contains(event.target)) return;
    event.preventDefault();
    const next = nextFocus(!event.shiftKey);
    if (next) {
      modelFocus = next;
      controls.get(next).el.focus({ preventScroll: true });
    }
    send({ type: 'tab', forward: !event.shiftKey });
  }, true);

  // On a narrow screen the window is scaled down to the width, never laid out again.
  function fitToScreen() {
    stage.style.transform = '';
    const width = stage.offsetWidth;
    const scale = Math.min(1, document.documentElement.clientWidth / width);
    stage.style.transform = scale < 1 ? `scale(${scale})` : '';
    stage.style.marginBottom = scale < 1 ? `${-(1 - scale) * stage.offsetHeight}px` : '';
  }
  window.addEventListener('resize', fitToScreen);

  conn = new Connection(program, {
    onMessage(message) {
      switch (message.type) {
        case 'form':
          build(message);
          break;
        case 'update':
          for (const op of message.changes) apply(op, message.ack);
          announce(message.changes);
          break;
        case 'box':
          openBox(message);
          break;
      }
    },
    onStatus: showStatus,
  });
})();
