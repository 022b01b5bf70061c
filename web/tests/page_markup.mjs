// The page draws every caption, text and message as text, never as markup. No program of ours
// shows markup, so the module's messages are rewritten on their way to the page: the window's
// caption, a label's, a button's and a box's text in the form, then an update and a message
// box, each holding tags, an entity and an image whose onerror would run.
// Usage: node page_markup.mjs SITE [SHOT.png]
import assert from 'node:assert/strict';
import { SKIP, changeModule, eventually, launchChromium, startSite } from './harness.mjs';

const [sitePath, shot] = process.argv.slice(2);
const IN_FORM = '<b>negrita</b> &amp; <img src=x onerror="window.__ran=true">';
const IN_UPDATE = '<i>cursiva</i> &lt; <img src=y onerror="window.__ran=true">';
const IN_BOX = '<b>caja</b> &quot; <img src=z onerror="window.__ran=true">';

const { browser, why } = await launchChromium();
if (!browser) {
  console.error(`OMITIDA: ${why}`);
  process.exit(SKIP);
}
const site = await startSite(sitePath);
let failed = false;
try {
  const page = await browser.newPage();
  const requests = [];
  page.on('request', (request) => requests.push(new URL(request.url()).pathname));
  // A handler the policy blocks is reported here: it was made, and would have run without it.
  await page.addInitScript(() => {
    window.__ran = false;
    window.__blocked = [];
    document.addEventListener('securitypolicyviolation', (e) =>
      window.__blocked.push(`${e.violatedDirective} ${e.blockedURI}`),
    );
  });

  // Between the module and the page: the form rewritten, then an update and a box of our own.
  await changeModule(page, (forms, [inForm, inUpdate, inBox]) => {
    window.__named = {};
    const named = window.__named;
    const rewrite = (message, send) => {
      if (message.type !== 'form') {
        send(message);
        return;
      }
      message.caption = inForm;
      const labels = message.controls.filter((c) => c.kind === 'label');
      const first = (kind) => message.controls.find((c) => c.kind === kind);
      named.label = labels[0].name;
      named.updated = labels[1].name;
      named.button = first('button').name;
      named.textbox = first('textbox').name;
      labels[0].caption = inForm;
      first('button').caption = inForm;
      first('textbox').text = inForm;
      send(message);
      send({ type: 'update', changes: [
        { op: 'caption', control: named.updated, value: inUpdate },
        { op: 'text', control: named.textbox, value: inUpdate },
      ] });
      send({ type: 'box', box: 900, message: inBox, error: 0 });
    };
    const start = forms.start;
    forms.start = (options) => start.call(forms, { ...options,
      send: (m) => rewrite(m, options.send) });
  }, [IN_FORM, IN_UPDATE, IN_BOX]);

  await page.goto(`${site.url}tres/`);
  const named = await eventually(async () => {
    const n = await page.evaluate(() => window.__named);
    assert.ok(n.label, 'the form has come');
    return n;
  }, 5000);
  const text = (name) => page.locator(`[data-control="${name}"]`).textContent({ timeout: 500 });
  await eventually(async () => {
    assert.equal(await text(named.label), IN_FORM, 'a label from the form');
    assert.equal((await text(named.button)).trim(), IN_FORM, 'a button from the form');
    assert.equal(await text(named.updated), IN_UPDATE, 'a label from an update');
    assert.equal(
      await page.locator(`[data-control="${named.textbox}"]`).inputValue({ timeout: 500 }),
      IN_UPDATE,
      'a box from an update',
    );
  }, 5000);
  const seen = await eventually(async () => {
    const found = await page.evaluate(
      ([caption, message]) => ({
        // The window's caption stands as text in an element of the page's own.
        caption: [...document.querySelectorAll('body *')].some(
          (e) => !e.closest('[data-control]') && e.textContent === caption,
        ),
        box: [...document.querySelectorAll('[data-message-box] *')].some(
          (e) => e.textContent === message,
        ),
      }),
      [IN_FORM, IN_BOX],
    );
    assert.ok(found.box, 'the message box shows its message as text');
    return found;
  }, 5000);
  assert.ok(seen.caption, "the window's caption shows as text");
  if (shot) await page.screenshot({ path: shot });

  // Nothing of the markup became an element, asked for an image or ran.
  const made = await page.evaluate(() =>
    [...document.querySelectorAll('b, i, img')]
      .filter(
        (e) =>
          ['negrita', 'cursiva', 'caja'].includes(e.textContent) ||
          ['x', 'y', 'z'].includes(e.getAttribute('src')),
      )
      .map((e) => e.outerHTML),
  );
  assert.deepEqual(made, [], 'elements made from the texts');
  assert.deepEqual(
    requests.filter((path) => ['/x', '/y', '/z'].includes(path)),
    [],
    'images asked for',
  );
  assert.equal(await page.evaluate(() => window.__ran), false, 'an onerror ran');
  assert.deepEqual(await page.evaluate(() => window.__blocked), [], 'handlers the policy blocked');
  console.log('OK: captions, texts and a message with markup, each shown as text');
} catch (error) {
  failed = true;
  console.error(`FALLO: ${error.stack ?? error}`);
} finally {
  await browser.close();
  await site.close();
}
process.exit(failed ? 1 : 0);
