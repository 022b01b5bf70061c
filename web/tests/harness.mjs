// What the browser tests, the random user and the page benchmark share: Chromium, a plain
// static server of the site folder, and a watch on what the page and its module say.
import { existsSync, readFileSync } from 'node:fs';
import { readFile, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { extname, join, resolve, sep } from 'node:path';

export const SKIP = 77;

// playwright-core from web/tests/node_modules, wherever the caller lives; null when missing.
export function playwright() {
  try {
    return createRequire(import.meta.url)('playwright-core');
  } catch {
    return null;
  }
}

// Debian's chromium, headless; null (with the reason) where it cannot start here.
export async function launchChromium() {
  const pw = playwright();
  if (!pw) return { browser: null, why: 'falta playwright-core; ./test lo instala con npm en web/tests' };
  const executablePath = process.env.CHROMIUM || '/usr/bin/chromium';
  if (!existsSync(executablePath)) return { browser: null, why: `no hay Chromium (${executablePath})` };
  try {
    const browser = await pw.chromium.launch({
      executablePath,
      // A container's /dev/shm is often too small for Chromium's shared memory; root has no
      // sandbox to enter.
      args: ['--disable-dev-shm-usage', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
    });
    return { browser, why: null };
  } catch (error) {
    return { browser: null, why: `Chromium no arranca aquí (${String(error.message).split('\n')[0]})` };
  }
}

// Retries a check until it holds: a timer's tick, a font that loads.
export async function eventually(check, timeout = 3000) {
  const end = Date.now() + timeout;
  for (;;) {
    try {
      return await check();
    } catch (error) {
      if (Date.now() > end) throw error;
      await new Promise((r) => setTimeout(r, 25));
    }
  }
}

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.ttf': 'font/ttf', '.svg': 'image/svg+xml',
  '.png': 'image/png', '.wasm': 'application/wasm', '.json': 'application/json',
};

// A plain static file server of the site folder, as any web server would serve it: files by
// their path, a folder by its index.html (a folder asked for without its slash is sent on to
// it), nothing added to the pages. `cache`: the answers' Cache-Control (default: ask again each
// time); `extra`: pages of the caller's own, by path, served beside the folder. `served` lists
// the paths asked for.
export function startSite(root, { cache = 'no-cache', extra = {} } = {}) {
  const base = resolve(root);
  const served = [];
  const server = createServer(async (request, response) => {
    let path;
    try {
      path = decodeURIComponent(request.url.split(/[?#]/)[0]);
    } catch {
      response.writeHead(400).end();
      return;
    }
    served.push(path);
    if (Object.hasOwn(extra, path)) {
      response.writeHead(200, { 'Content-Type': TYPES[extname(path)] || 'text/html; charset=utf-8',
        'Cache-Control': 'no-store' });
      response.end(extra[path]);
      return;
    }
    let file = resolve(base, '.' + path);
    if (file !== base && !file.startsWith(base + sep)) {
      response.writeHead(404).end();
      return;
    }
    try {
      if ((await stat(file)).isDirectory()) {
        if (!path.endsWith('/')) {
          response.writeHead(301, { Location: path + '/' }).end();
          return;
        }
        file = join(file, 'index.html');
      }
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
        'Content-Length': body.length, 'Cache-Control': cache });
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done) => {
    server.listen(0, '127.0.0.1', () => {
      done({ url: `http://127.0.0.1:${server.address().port}/`, served,
        close: () => new Promise((closed) => { server.closeAllConnections(); server.close(closed); }) });
    });
  });
}

// Runs before a page's own scripts: wraps the module's factory so that every message between
// the page and the module is seen, and keeps the model's window as they tell it. The module
// answers a text box's edit with its text only where it differs from the edit: an edit stands
// as delivered unless the answer says otherwise.
export function watchModule() {
  const model = { controls: new Map(), order: [], texts: {}, focus: null, boxes: [], opened: [],
    ended: null, delivered: {}, last: performance.now(), wake: null };
  window.__model = model;
  const received = (m) => {
    model.last = performance.now();
    switch (m.type) {
      case 'form':
        model.controls.clear();
        model.order = [];
        model.boxes = [];
        for (const c of m.controls) {
          model.controls.set(c.name, { ...c });
          model.order.push(c.name);
          if (c.kind === 'textbox') model.texts[c.name] = c.text;
        }
        model.focus = m.focus;
        model.caption = m.caption;
        break;
      case 'update':
        for (const op of m.changes) {
          if (op.op === 'focus') {
            model.focus = op.control;
            continue;
          }
          const c = model.controls.get(op.control);
          if (!c) continue;
          if (op.op === 'text') {
            c.text = op.value;
            model.texts[op.control] = op.value;
          } else if (op.op === 'caption') c.caption = op.value;
          else if (op.op === 'maxlength') c.maxlength = op.value;
          else if (op.op === 'visible') c.visible = op.value;
          else if (op.op === 'enabled') c.enabled = op.value;
        }
        break;
      case 'box':
        model.boxes.push({ box: m.box, message: m.message, error: m.error });
        model.opened.push(m.message);
        break;
      case 'end':
        model.ended = m.reason || '(sin motivo)';
        break;
      case 'wake':
        model.wake = m.at;
        break;
    }
  };
  const delivered = (m) => {
    model.last = performance.now();
    model.delivered[m.type] = (model.delivered[m.type] || 0) + 1;
    const c = model.controls.get(m.control);
    if (m.type === 'edit' && c) {
      c.text = m.text;
      model.texts[m.control] = m.text;
    }
    if (m.type === 'close') {
      const at = model.boxes.findIndex((b) => b.box === m.box);
      if (at >= 0) model.boxes.splice(at, 1);
    }
  };
  const wrap = (factory) => (...args) => factory(...args).then((forms) => {
    const { start, deliver } = forms;
    forms.start = (options) => start.call(forms, { ...options,
      send: (m) => { received(m); options.send(m); } });
    forms.deliver = (m) => {
      delivered(m);
      return deliver.call(forms, m);
    };
    return forms;
  });
  let factory;
  Object.defineProperty(window, 'createForms', {
    configurable: true,
    get: () => factory,
    set: (f) => { factory = typeof f === 'function' ? wrap(f) : f; },
  });
}

// Has each module the page makes go through `change(forms, arg)` in the page before the page
// gets it: a test's fault or rewrite between module and page. `change` runs in the page, so it
// uses nothing of this file; `arg` must be JSON.
export function changeModule(page, change, arg = null) {
  return page.addInitScript({ content: `(${interceptModule})(${change}, ${JSON.stringify(arg)});` });
}

function interceptModule(change, arg) {
  let factory;
  Object.defineProperty(window, 'createForms', {
    configurable: true,
    get: () => factory,
    set: (f) => {
      factory = (...args) => f(...args).then((forms) => {
        change(forms, arg);
        return forms;
      });
    },
  });
}

// The 1-minute load average, as /proc/loadavg says.
export function loadAverage() {
  return Number(readFileSync('/proc/loadavg', 'utf8').split(' ')[0]);
}
