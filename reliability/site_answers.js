// Delivers what web_answers_replay's page delivered (SCRIPT.inputs) to the site's own module,
// build/site/forms.js, through its JavaScript API as the page calls it, and writes every
// message it sends in the native replayer's form: its transcript must be the same.
// Usage: node site_answers.js FORMS_JS SUFFIX INPUTS...  (writes INPUTS + SUFFIX)
'use strict';
const fs = require('fs');
const path = require('path');

const [formsJs, suffix, ...inputs] = process.argv.slice(2);
const createForms = require(path.resolve(formsJs));
// Each instance listens for the process's uncaught errors; there is one instance a run.
process.setMaxListeners(0);

// One compilation for every run: each run needs a module of its own (start() is once a
// module), and compiling it again each time would be most of the test's time.
const instantiate = WebAssembly.instantiate;
let compiled = null;
WebAssembly.instantiate = async (source, imports) => {
  if (source instanceof WebAssembly.Module) return instantiate(source, imports);
  compiled = compiled || (await WebAssembly.compile(source));
  return { instance: await instantiate(compiled, imports), module: compiled };
};

// The page's clock is the script's: the module reads Date.now() for each action.
let clock = 0;
Date.now = () => clock;

// As nlohmann's dump with ensure_ascii: keys as they come (sorted by the module), every
// character past ASCII as \uXXXX.
function dump(message) {
  return JSON.stringify(message).replace(
    /[\u007f-\uffff]/g,
    (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'),
  );
}

// FNV-1a over the UTF-8 bytes, as web_answers_replay hashes the last journal: in two 32-bit
// halves, every step exact in a double.
function fnv(text) {
  const two32 = 4294967296;
  let hi = 0xcbf29ce4;
  let lo = 0x84222325;
  for (const byte of Buffer.from(text, 'utf8')) {
    lo = (lo ^ byte) >>> 0;
    // The prime is 2^40 + 0x1b3.
    const low = lo * 0x1b3;
    const carry = Math.floor(low / two32);
    hi = (hi * 0x1b3 + ((lo * 256) % two32) + carry) % two32;
    lo = low % two32;
  }
  return (BigInt(hi) << 32n) | BigInt(lo);
}

async function run(file) {
  const out = [];
  let journal = '';
  const send = (message) => {
    if (message.type === 'journal') {
      // Read at once each time it is told to have changed, as web_answers_replay does.
      journal = forms.journal();
      out.push(`journal ${Buffer.byteLength(journal, 'utf8')}`);
    } else {
      out.push(dump(message));
    }
  };
  let program = null;
  let forms = null;
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    if (line === '') continue;
    if (line.startsWith('program ')) {
      program = line.slice('program '.length);
      clock = 0;
      forms = await createForms();
      forms.start({ program, journal: null, send });
    } else if (line.startsWith('step ')) {
      out.push(line);
    } else if (line.startsWith('reload ')) {
      out.push(`reload ${Buffer.byteLength(journal, 'utf8')} ${fnv(journal)}`);
      forms = await createForms();
      forms.start({ program, journal: JSON.parse(line.slice('reload '.length)), send });
    } else {
      const [now, message] = JSON.parse(line);
      clock = now;
      forms.deliver(message);
    }
  }
  fs.writeFileSync(file + suffix, out.join('\n') + '\n');
}

(async () => {
  for (const file of inputs) await run(file);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
