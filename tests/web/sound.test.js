// The card's sound on the page, in headless Chromium with its fake audio
// output and its own rule that a page sounds only after a gesture: the
// hint, nothing before the first tap or key, the speaker control, silence
// while the page is hidden and the sound back in step after it, and a card
// without a choice of sound that never makes an AudioContext. What the page
// gave Web Audio is read where it gives it: each AudioBufferSourceNode's
// start, with its buffer.
//
// CARD_PAGE is the shipped page, CARD_TEST_PAGE the test build (a clock
// that moves 1/60 s per frame), CARD_PICTURES_SCRIPT the script that puts a
// card folder into a page, CARD_DEFAULT_PICTURES the default pictures.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { after, before, describe, test } = require('node:test');
const { KnownDevices } = require('puppeteer-core');
const b = require('./browser.js');

const ShippedPage = b.required('CARD_PAGE');
const TestPage = b.required('CARD_TEST_PAGE');
const PicturesScript = b.required('CARD_PICTURES_SCRIPT');
const DefaultPictures = b.required('CARD_DEFAULT_PICTURES');

// Samples a frame of the test build's clock lasts (1/60 s at 48 kHz).
const FrameSamples = 800;

let browser;
let folder;
const pages = {};
before(async () => {
  // The browser's rule for sound as a person's browser has it.
  browser = await b.launch(['--autoplay-policy=document-user-activation-required']);
  folder = b.scratchFolder();
  const card = path.join(folder, 'card');
  fs.mkdirSync(card);
  for (const name of fs.readdirSync(DefaultPictures)) fs.copyFileSync(path.join(DefaultPictures, name), path.join(card, name));
  // As a sender's editor may leave it: another case, a line end.
  fs.writeFileSync(path.join(card, 'Sound.txt'), 'Tune\r\n');
  for (const [name, page] of [['shipped', ShippedPage], ['test', TestPage]]) {
    pages[name] = path.join(folder, `${name}.html`);
    const made = spawnSync('bash', [PicturesScript, page.replace(/\.html$/, '-page.html'), card, pages[name]],
                           { encoding: 'utf8' });
    assert.equal(made.status, 0, made.stderr);
  }
});
after(async () => {
  if (browser) await browser.close();
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

function openCard(file, options = {}) {
  return b.openPage(browser, b.fileUrl(file), { width: 480, height: 270, ...options, before: b.listenToWebAudio });
}

const heard = (page) => page.evaluate(() => ({
  contexts: window.heard.contexts.length,
  state: window.heard.contexts.length ? window.heard.contexts[0].state : 'none',
  given: window.heard.given,
}));

function givenSince(page, count) {
  return b.waitInPage(page, (n) => window.heard.given.length >= n, count);
}

// The buffers follow one another without a gap or an overlap, but where
// the queue started anew.
function joinsOf(given) {
  let joined = 0;
  for (let i = 1; i < given.length; ++i) {
    const end = given[i - 1].when + given[i - 1].frames / given[i - 1].rate;
    if (Math.abs(given[i].when - end) < 1e-9) ++joined;
  }
  return joined;
}

describe('a card with sound', () => {
  const Gestures = [
    { name: 'a key', hint: 'Press a key for full screen and sound · Esc ends', give: (page) => page.keyboard.press('a') },
    {
      name: 'a tap on a touch screen', hint: 'Tap for full screen and sound',
      prepare: (p) => p.emulate(KnownDevices['Pixel 5']), give: (page) => page.touchscreen.tap(150, 300),
    },
  ];
  for (const gesture of Gestures) {
    test(`the hint says so, nothing sounds until ${gesture.name}, which starts the card's samples`, async () => {
      const page = await openCard(pages.test, { prepare: gesture.prepare });
      await b.cardPlays(page);
      await b.sleep(500);
      assert.equal(await page.evaluate(() => document.getElementById('hint').textContent), gesture.hint);
      assert.deepEqual(await heard(page), { contexts: 0, state: 'none', given: [] }, 'nothing before the gesture');
      assert.ok(await page.evaluate(() => document.getElementById('sound').hidden), 'no speaker control yet');

      await gesture.give(page);
      await givenSince(page, 30);
      const now = await heard(page);
      assert.equal(now.contexts, 1);
      assert.equal(now.state, 'running');
      // The test build's frames each last 1/60 s of card time, whatever the
      // browser's pace: so does every buffer.
      assert.deepEqual(now.given.filter((g) => g.frames % FrameSamples !== 0 || g.rate !== 48000), []);
      assert.ok(joinsOf(now.given) >= now.given.length - 3, `the buffers join: ${JSON.stringify(now.given)}`);
      assert.ok(Math.max(...now.given.map((g) => g.peak)) > 0.05, 'the card is heard');
      const control = await page.evaluate(() => {
        const button = document.getElementById('sound');
        return { hidden: button.hidden, label: button.getAttribute('aria-label'), pressed: button.getAttribute('aria-pressed') };
      });
      assert.deepEqual(control, { hidden: false, label: 'Sound', pressed: 'true' });
      const size = await b.boxSize(page, '#sound');
      assert.ok(size.width >= b.Tap && size.height >= b.Tap, `the speaker is a finger's size: ${JSON.stringify(size)}`);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  test('the speaker control glides it off, the audio stops, and on again; a fresh card after Escape plays on',
       async () => {
    const page = await openCard(pages.test);
    await b.cardPlays(page);
    await page.keyboard.press('a');
    await givenSince(page, 10);

    await page.click('#sound');
    assert.equal(await page.evaluate(() => document.getElementById('sound').getAttribute('aria-pressed')), 'false');
    await b.waitInPage(page, () => window.heard.contexts[0].state === 'suspended');
    const off = await heard(page);
    await b.sleep(500);
    assert.equal((await heard(page)).given.length, off.given.length, 'nothing is given while the sound is off');
    // Gliding down, not cut: the last buffers before the audio stopped are silent.
    assert.equal(off.given[off.given.length - 1].peak, 0);

    await page.click('#sound');
    await givenSince(page, off.given.length + 20);
    const on = await heard(page);
    assert.equal(on.state, 'running');
    const again = on.given.slice(off.given.length);
    assert.ok(again[0].head < 0.03, `it glides in: ${JSON.stringify(again[0])}`);
    assert.ok(Math.max(...again.map((g) => g.peak)) > 0.05, 'and is heard again');

    await page.keyboard.press('Escape');
    await b.waitInPage(page, () => !document.getElementById('play-again').hidden);
    await b.waitInPage(page, () => window.heard.contexts[0].state === 'suspended');
    assert.ok(await page.evaluate(() => document.getElementById('sound').hidden), 'no speaker without a card');
    const ended = (await heard(page)).given.length;
    await page.click('#play-again');
    await givenSince(page, ended + 20);
    assert.equal((await heard(page)).contexts, 1, 'the one AudioContext plays the fresh card');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('hidden, the page is silent; shown again, the sound goes on with the picture, with nothing of the time hidden',
       async () => {
    const page = await openCard(pages.shipped);
    await b.cardPlays(page);
    await page.keyboard.press('a');
    await givenSince(page, 20);
    await b.sleep(500);
    const other = await browser.newPage();
    await other.bringToFront();
    await b.waitInPage(page, () => document.visibilityState === 'hidden');
    await b.sleep(2000);
    assert.equal(await page.evaluate(() => window.heard.contexts[0].state), 'suspended');
    await page.bringToFront();
    await other.close();
    await b.waitInPage(page, () => document.visibilityState === 'visible');
    const shownAt = await page.evaluate(() => performance.now());
    await b.sleep(1500);
    const seen = await page.evaluate(() => ({ now: performance.now(), given: window.heard.given }));
    assert.deepEqual(seen.given.filter((g) => g.hidden), [], 'nothing given while hidden');
    const after = seen.given.filter((g) => g.wall >= shownAt);
    assert.ok(after.length > 10, 'sound again once shown');
    // Queued a little ahead of the audio's clock, not seconds.
    const ahead = after[0].when - after[0].now;
    assert.ok(ahead > 0 && ahead < 0.35, `the first buffer back plays ${ahead} s ahead`);
    // As many samples as the card's time shown since, not the 2 s hidden as well.
    const seconds = after.reduce((sum, g) => sum + g.frames, 0) / 48000;
    const shown = (seen.now - shownAt) / 1000;
    assert.ok(seconds > shown - 0.6 && seconds < shown + 0.35, `${seconds} s of sound in ${shown} s shown`);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('a card without sound', () => {
  test('the hint is as it was, and neither a tap nor a key makes an AudioContext', async () => {
    const page = await openCard(ShippedPage);
    await b.cardPlays(page);
    assert.equal(await page.evaluate(() => document.getElementById('hint').textContent),
                 'Press a key for full screen · Esc ends');
    await page.mouse.click(100, 100);
    await page.keyboard.press('a');
    await b.sleep(1000);
    assert.deepEqual(await heard(page), { contexts: 0, state: 'none', given: [] });
    assert.ok(await page.evaluate(() => document.getElementById('sound').hidden));
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('the choice of sound in the page', () => {
  test('a choice changed on its way, or one the card does not know: the page says it is damaged', async () => {
    const whole = fs.readFileSync(pages.shipped, 'utf8');
    const element = /<script type="text\/plain" id="card-sound" data-cksum="[^"]*">tune<\/script>/;
    assert.match(whole, element);
    const Damages = [
      ['changed', whole.replace(element, (m) => m.replace('>tune<', '>tuna<'))],
      ['unknown', whole.replace(element, `<script type="text/plain" id="card-sound" data-cksum="${b.cksumOf('loud')}">loud</script>`)],
    ];
    for (const [name, html] of Damages) {
      const file = path.join(folder, `${name}.html`);
      fs.writeFileSync(file, html);
      const page = await b.openPage(browser, b.fileUrl(file), { width: 320, height: 200 });
      await b.waitInPage(page, () => document.getElementById('damaged') !== null);
      assert.equal(await page.evaluate(() => document.querySelector('canvas.card')), null, `${name}: no card starts`);
      await page.close();
    }
  });

  test('card-pictures.sh refuses a Sound.txt that chooses nothing, naming it', () => {
    const card = path.join(folder, 'loud');
    fs.mkdirSync(card);
    for (const name of fs.readdirSync(DefaultPictures)) fs.copyFileSync(path.join(DefaultPictures, name), path.join(card, name));
    for (const text of ['loud\n', 'tune tune\n']) {
      fs.writeFileSync(path.join(card, 'Sound.txt'), text);
      const out = path.join(card, 'card.html');
      const made = spawnSync('bash', [PicturesScript, ShippedPage, card, out], { encoding: 'utf8' });
      assert.equal(made.status, 1, JSON.stringify(text));
      assert.match(made.stderr, /Sound\.txt holds no choice of sound/);
      assert.ok(!fs.existsSync(out));
    }
  });
});
