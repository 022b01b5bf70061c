// A TCP relay between a browser (or a test) and the web server, to try the page on a slow or
// broken network. Every byte passes unchanged, so HTTP and WebSocket both go through.
//
//   delay: every chunk waits D ms in each direction before it is passed on, order kept
//          (a 300 ms round trip is D = 150).
//   drop:  every open connection is cut and new ones are refused (the port is closed) for
//          S seconds; then the relay accepts again on the same port.
//
// The page's WebSocket carries its origin, the relay's address: start the server with
// `--allow-origin http://127.0.0.1:RELAYPORT` (relay.origin), after the relay is listening.
//
// As a module:
//   import { startRelay } from './relay.mjs';
//   const relay = await startRelay({ target: '127.0.0.1:8080', delayMs: 150 });
//   relay.port; relay.origin;        // 'http://127.0.0.1:PORT'
//   relay.setTarget('127.0.0.1:8081'); // for connections opened from now on
//   relay.setDelay(0);                 // chunks already waiting keep their time
//   await relay.drop(10);              // resolves once it accepts again
//   await relay.close();
// `target` may be left out and set later, so that the server can be told the relay's origin.
//
// From the command line:
//   node web/tests/relay.mjs --target 127.0.0.1:8080 [--listen 127.0.0.1:0] [--delay MS]
// prints `relay: http://HOST:PORT/ -> TARGET` and reads commands on standard input, one a
// line: `delay MS`, `drop SECONDS`, `quit`.
import net from 'node:net';
import { pathToFileURL } from 'node:url';

function address(text, what) {
  const found = /^(.*):(\d+)$/.exec(String(text));
  if (!found) throw new Error(`${what}: se espera HOST:PUERTO, no «${text}»`);
  return { host: found[1].replace(/^\[|\]$/g, ''), port: Number(found[2]) };
}

// One direction of one connection: chunks leave in the order they came, each no earlier than
// its arrival plus the delay at that moment.
function pipeDelayed(from, to, delay) {
  const queue = [];
  let timer = null;
  let ended = false;
  const flush = () => {
    timer = null;
    const now = performance.now();
    while (queue.length && queue[0].due <= now) {
      const { data } = queue.shift();
      if (!to.destroyed) to.write(data);
    }
    if (queue.length) timer = setTimeout(flush, Math.max(0, queue[0].due - performance.now()));
    else if (ended && !to.destroyed) to.end();
  };
  from.on('data', (data) => {
    const ms = delay();
    if (ms <= 0 && !queue.length) {
      to.write(data);
      return;
    }
    queue.push({ data, due: performance.now() + ms });
    if (!timer) timer = setTimeout(flush, Math.max(0, queue[0].due - performance.now()));
  });
  from.on('end', () => {
    ended = true;
    if (!queue.length && !to.destroyed) to.end();
  });
  return () => {
    if (timer) clearTimeout(timer);
    queue.length = 0;
  };
}

export async function startRelay({ target = null, listen = '127.0.0.1:0', delayMs = 0 } = {}) {
  let goal = target == null ? null : address(target, 'target');
  let delay = delayMs;
  const { host, port: wanted } = address(listen, 'listen');
  const open = new Set();
  // Half-open kept: an end from one side reaches the other only after what was waiting.
  const server = net.createServer({ noDelay: true, allowHalfOpen: true }, (client) => {
    if (!goal) {
      client.destroy();
      return;
    }
    const upstream = net.connect({
      host: goal.host, port: goal.port, noDelay: true, allowHalfOpen: true,
    });
    const pair = { client, upstream, stops: [] };
    open.add(pair);
    const cut = () => {
      if (!open.delete(pair)) return;
      for (const stop of pair.stops) stop();
      client.destroy();
      upstream.destroy();
    };
    pair.cut = cut;
    pair.stops.push(pipeDelayed(client, upstream, () => delay));
    pair.stops.push(pipeDelayed(upstream, client, () => delay));
    // A side that ends cleanly has its end passed on after its last chunk; one that fails or
    // is gone in both directions takes the other with it.
    client.on('error', cut);
    upstream.on('error', cut);
    const gone = (side, other) => () => {
      if (!side.readableEnded || other.writableEnded || other.destroyed) cut();
    };
    client.on('close', gone(client, upstream));
    upstream.on('close', gone(upstream, client));
  });
  const listenOn = (port) => new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      server.off('error', reject);
      resolve(server.address().port);
    });
  });
  const port = await listenOn(wanted);
  const shownHost = host.includes(':') ? `[${host}]` : host;
  let reopening = null;
  let closed = false;
  const cutAll = () => {
    for (const pair of [...open]) pair.cut();
  };
  return {
    port,
    origin: `http://${shownHost}:${port}`,
    setTarget(text) { goal = address(text, 'target'); },
    setDelay(ms) { delay = ms; },
    get delayMs() { return delay; },
    get connections() { return open.size; },
    // Cuts everything and refuses connections for `seconds`; resolves when accepting again.
    drop(seconds) {
      if (reopening) {
        cutAll();
        return reopening;
      }
      reopening = new Promise((resolve, reject) => {
        server.close();
        cutAll();
        setTimeout(() => {
          reopening = null;
          if (closed) resolve();
          else listenOn(port).then(resolve, reject);
        }, seconds * 1000);
      });
      return reopening;
    },
    close() {
      closed = true;
      return new Promise((resolve) => {
        cutAll();
        if (!server.listening) resolve();
        else server.close(() => resolve());
      });
    },
  };
}

async function main(argv) {
  const options = { listen: '127.0.0.1:0', delayMs: 0, target: null };
  for (let i = 0; i < argv.length; i++) {
    const [flag, value] = [argv[i], argv[i + 1]];
    if (flag === '--target') options.target = value;
    else if (flag === '--listen') options.listen = value;
    else if (flag === '--delay') options.delayMs = Number(value);
    else {
      console.error('uso: relay.mjs --target HOST:PUERTO [--listen HOST:PUERTO] [--delay MS]');
      process.exit(2);
    }
    i++;
  }
  if (!options.target || !Number.isFinite(options.delayMs)) {
    console.error('uso: relay.mjs --target HOST:PUERTO [--listen HOST:PUERTO] [--delay MS]');
    process.exit(2);
  }
  const relay = await startRelay(options);
  console.log(`relay: ${relay.origin}/ -> ${options.target}`);
  let buffered = '';
  process.stdin.setEncoding('utf8');
  process.stdin.on('data', (chunk) => {
    buffered += chunk;
    const lines = buffered.split('\n');
    buffered = lines.pop();
    for (const line of lines) {
      const [command, value] = line.trim().split(/\s+/);
      if (command === 'delay' && Number.isFinite(Number(value))) relay.setDelay(Number(value));
      else if (command === 'drop' && Number.isFinite(Number(value))) relay.drop(Number(value));
      else if (command === 'quit') relay.close().then(() => process.exit(0));
      else if (command) console.error(`relay: orden desconocida «${line.trim()}»`);
      else continue;
      console.log(`relay: ${line.trim()}`);
    }
  });
  process.stdin.on('end', () => relay.close().then(() => process.exit(0)));
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) await main(process.argv.slice(2));
