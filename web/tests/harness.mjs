// What the page benchmark and the random user share: Chromium, the server of a build, and the
// relay between them.
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { startRelay } from './relay.mjs';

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

// Retries a check until it holds: the page answers after a round trip to the session, or more
// through a relay.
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

// The server of the build on a port of its own; its log (standard error, a line an entry) tells
// the session processes.
export function startServer(serverPath, extra = []) {
  const server = spawn(serverPath, ['--listen', '127.0.0.1:0', ...extra], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const log = [];
  let buffered = '';
  server.stderr.on('data', (chunk) => {
    buffered += chunk;
    const lines = buffered.split('\n');
    buffered = lines.pop();
    log.push(...lines);
  });
  return new Promise((resolve, reject) => {
    server.stdout.once('data', (chunk) => {
      const found = /http:\/\/[^/\s]+\//.exec(String(chunk));
      if (found) resolve({ server, url: found[0], log });
      else reject(new Error(`el servidor dijo: ${chunk}`));
    });
    server.once('exit', (code) => reject(new Error(`el servidor terminó (${code}): ${log.join('\n')}`)));
  });
}

// The server on a port of its own behind a relay of its own: pages are opened at `url`
// (the relay's address), and `relay.setDelay` slows the network between them.
export async function startServerBehindRelay(serverPath, { delayMs = 0, extra = [] } = {}) {
  const relay = await startRelay({ delayMs });
  const { server, url: served, log } = await startServer(serverPath, ['--allow-origin', relay.origin, ...extra]);
  const direct = new URL(served).host;
  relay.setTarget(direct);
  return {
    url: `${relay.origin}/`,
    relay,
    log,
    async stop() {
      server.kill();
      await relay.close();
    },
  };
}

// The 1-minute load average, as /proc/loadavg says.
export function loadAverage() {
  return Number(readFileSync('/proc/loadavg', 'utf8').split(' ')[0]);
}
