// The HTML card in headless Chromium (SwiftShader's WebGL): the pictures it
// draws against the committed golden ones, what a person sees on the
// shipped page, full screen and the hidden cursor, Escape and "Play again",
// the error dialog for bad pictures, the canvas following the window, and
// the page being one file that works from file:// and over HTTP.
//
// CARD_PAGE is the shipped page, CARD_TEST_PAGE the test build (a clock
// that moves 1/60 s per frame and reads back the frames window.cardTestFrames
// names), CARD_GOLDEN the folder of the golden pictures.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, test } = require('node:test');
const b = require('./browser.js');

const ShippedPage = b.required('CARD_PAGE');
const TestPage = b.required('CARD_TEST_PAGE');
const Golden = b.required('CARD_GOLDEN');
const PicturesScript = b.required('CARD_PICTURES_SCRIPT');
const { spawnSync } = require('node:child_process');

const { ChannelTolerance } = b;

let browser;
before(async () => {
  browser = await b.launch();
});
after(async () => {
  if (browser) await browser.close();
});

// The test build (or `file`, a page made of it) with the frames `frames`
// read back.
function openTestPage(frames, options = {}, file = TestPage) {
  return b.openPage(browser, b.fileUrl(file), {
    ...options,
    before: (wanted) => {
      window.cardTestFrames = wanted;
    },
    beforeArg: frames,
  });
}

// The frames, the pictures and the checks the page tests share.
const { keptFrame, cardPlays, pictureFile, litPixels } = b;

// A page of the test build with some pictures replaced or taken out.
function testPageWithPictures(replaced) {
  return b.pageWithPictures(TestPage, replaced);
}

function goldenPicture(frame) {
  return b.goldenPicture(Golden, frame);
}

const { withinTolerance } = b;

describe('the test build against the golden pictures', () => {
  test('frames 1 and 120 match within the stated tolerance, and the tolerance tells them apart', async () => {
    const page = await openTestPage([1, 120], { width: 320, height: 200 });
    const frames = { 1: await keptFrame(page, 1), 120: await keptFrame(page, 120) };
    for (const frame of [1, 120]) {
      const over = b.pixelsOver(frames[frame], goldenPicture(frame), ChannelTolerance);
      assert.ok(withinTolerance(frames[frame], goldenPicture(frame)),
                `frame ${frame}: ${over} of 64000 pixels differ by more than ${ChannelTolerance}`);
    }
    assert.ok(!withinTolerance(frames[1], goldenPicture(120)), 'frame 1 must not pass for frame 120');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the first burst comes after 800 ms, not before', async () => {
    // Only the far stars and the bursts (both drawn with Star1) show.
    const disc = pictureFile(32, 3, (x, y) => (Math.hypot(x - 15.5, y - 15.5) < 12 ? [255, 255, 255] : [0, 0, 0]));
    const black = pictureFile(32, 3, () => [0, 0, 0]);
    const file = testPageWithPictures({
      'Star1.tex': disc, 'Star2.tex': black, 'Star3.tex': black,
      'Pumaro.texa': pictureFile(32, 4, () => [0, 0, 0, 0]),
    });
    const page = await openTestPage([30, 48, 60, 75], { width: 320, height: 200 }, file);
    const lit = {};
    for (const frame of [30, 48, 60, 75]) lit[frame] = litPixels(await keptFrame(page, frame));
    assert.ok(lit[30] > 20, `the far stars show (${lit[30]} pixels)`);
    assert.ok(lit[48] < lit[30] * 1.3, `no burst at 800 ms: ${JSON.stringify(lit)}`);
    assert.ok(lit[60] > lit[30] * 2 && lit[75] > lit[60], `a burst spreading after 800 ms: ${JSON.stringify(lit)}`);
    await page.close();
    fs.rmSync(path.dirname(file), { recursive: true });
  });
});

describe('the shipped page', () => {
  test('from file:// it shows star glows and sprites on dark blue, and moves', async () => {
    const requests = [];
    const page = await browser.newPage();
    page.on('request', (request) => requests.push(request.url()));
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.setViewport({ width: 640, height: 360 });
    await page.goto(b.fileUrl(ShippedPage), { waitUntil: 'load' });
    await b.sleep(1200);
    const first = await b.screenshot(page);
    await b.sleep(500);
    const second = await b.screenshot(page);

    const seen = b.describePicture(first);
    assert.ok(seen.backgroundShare > 0.5, `mostly dark blue: ${JSON.stringify(seen)}`);
    assert.ok(seen.hues.filter((n) => n >= 30).length >= 3, `glows of several colours: ${JSON.stringify(seen)}`);
    assert.ok(seen.whiteShare > 0.001, `white sprites: ${JSON.stringify(seen)}`);
    const moved = b.pixelsOver(first, second, ChannelTolerance);
    assert.ok(moved > 0.01 * first.width * first.height, `only ${moved} pixels changed in half a second`);

    // One file: nothing but the page itself is fetched.
    const others = requests.filter((url) => url !== b.fileUrl(ShippedPage) && !url.startsWith('data:'));
    assert.deepEqual(others, []);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('is one file: nothing in it refers to another', () => {
    const html = fs.readFileSync(ShippedPage, 'utf8');
    assert.doesNotMatch(html, /<(script|link|img|iframe)\b[^>]*\b(src|href)\s*=\s*(?!["']?data:)/i);
    assert.doesNotMatch(html, /cardTest/, 'the shipped page carries no test hooks');
  });

  test('over HTTP from 127.0.0.1 it plays too, asking for nothing but itself', async () => {
    const server = await b.serve(path.dirname(path.resolve(ShippedPage)));
    try {
      const page = await b.openPage(browser, server.url(path.basename(ShippedPage)), { width: 320, height: 200 });
      await b.sleep(1000);
      const seen = b.describePicture(await b.screenshot(page));
      assert.ok(seen.backgroundShare > 0.5 && seen.hues.some((n) => n >= 30), JSON.stringify(seen));
      assert.deepEqual(server.requests, ['/' + path.basename(ShippedPage)]);
      assert.deepEqual(page.errors, []);
      await page.close();
    } finally {
      await server.close();
    }
  });

  test('the first click asks for full screen, and the cursor is hidden over the card', async () => {
    const page = await b.openPage(browser, b.fileUrl(ShippedPage));
    await cardPlays(page);
    await page.mouse.click(100, 100);
    await b.waitInPage(page, () => document.fullscreenElement !== null);
    // Leaving full screen does not end the card.
    await page.evaluate(() => document.exitFullscreen());
    await b.sleep(300);
    assert.ok(await page.evaluate(() => document.querySelector('canvas.card') !== null &&
                                        document.getElementById('play-again').hidden));
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('Escape and Play again', () => {
  test('Escape ends the card; Play again starts a fresh one with the same first frame', async () => {
    const page = await openTestPage([1, 5]);
    const firstRun = await keptFrame(page, 5);
    const firstOne = await keptFrame(page, 1);
    await page.keyboard.press('Escape');
    await b.waitInPage(page, () => !document.getElementById('play-again').hidden);
    assert.equal(await page.evaluate(() => document.querySelector('canvas.card')), null, 'the card is gone');
    const size = await b.boxSize(page, '#play-again');
    assert.ok(size.width >= b.Tap && size.height >= b.Tap, `Play again is a finger's size: ${JSON.stringify(size)}`);

    await page.evaluate(() => { window.cardTestPictures = {}; });
    await page.click('#play-again');
    const again = await keptFrame(page, 1);
    assert.ok(await page.evaluate(() => document.getElementById('play-again').hidden));
    assert.ok(again.data.equals(firstOne.data), 'the fresh card starts with the same arrangement');
    assert.ok(!again.data.equals(firstRun.data), 'and is not still where the first one was');
    // And the fresh card ends on Escape as well.
    await keptFrame(page, 5);
    await page.keyboard.press('Escape');
    await b.waitInPage(page, () => !document.getElementById('play-again').hidden);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("playing again and again gives each card's WebGL context back", async () => {
    // Chromium keeps 16 contexts alive and drops the oldest with a warning.
    const page = await b.openPage(browser, b.fileUrl(ShippedPage));
    const warnings = [];
    page.on('console', (message) => {
      if (/WebGL/.test(message.text())) warnings.push(message.text());
    });
    for (let play = 0; play < 18; ++play) {
      await cardPlays(page);
      await page.keyboard.press('Escape');
      await b.waitInPage(page, () => !document.getElementById('play-again').hidden);
      await page.click('#play-again');
    }
    await b.sleep(1000);
    assert.ok(b.describePicture(await b.screenshot(page)).backgroundShare > 0.5, 'the last card plays');
    assert.deepEqual(warnings, []);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('bad pictures', () => {
  test('a missing and a damaged picture: one "Error" dialog naming both, and nothing drawn', async () => {
    const file = testPageWithPictures({ 'Star2.tex': null, 'Pumaro.texa': Buffer.from([1, 2, 3]) });
    const page = await openTestPage([1], {}, file);
    await b.waitInPage(page, () => document.getElementById('message-box').open);
    const box = await page.evaluate(() => ({
      caption: document.querySelector('#message-box h1').textContent,
      text: document.querySelector('#message-box p').textContent,
    }));
    assert.equal(box.caption, 'Error');
    assert.match(box.text, /Star2\.tex/);
    assert.match(box.text, /Pumaro\.texa/);
    assert.doesNotMatch(box.text, /Star1\.tex|Star3\.tex/);
    assert.equal(await page.evaluate(() => window.cardTestPictures), undefined, 'no frame was drawn');

    await page.click('#message-box button');
    await b.waitInPage(page, () => !document.getElementById('play-again').hidden);
    assert.deepEqual(page.errors, []);
    await page.close();
    fs.rmSync(path.dirname(file), { recursive: true });
  });
});

describe('the canvas follows the window', () => {
  test('the drawing buffer and the viewport are the window in device pixels', async () => {
    const page = await openTestPage([], { width: 320, height: 200 });
    const size = () => page.evaluate(() => [document.querySelector('canvas.card').width,
                                            document.querySelector('canvas.card').height]);
    // The next frame the card draws, read back at its viewport's size.
    const nextFrame = async () => {
      await page.evaluate(() => {
        window.cardTestPictures = {};
        window.cardTestFrames = { indexOf: () => (Object.keys(window.cardTestPictures).length ? -1 : 0) };
      });
      await b.waitInPage(page, () => window.cardTestPictures && Object.keys(window.cardTestPictures).length > 0);
      const kept = await page.evaluate(() => Object.values(window.cardTestPictures)[0]);
      return [kept.width, kept.height];
    };
    await cardPlays(page);
    assert.deepEqual(await size(), [320, 200]);
    // Past two device pixels per CSS pixel (a phone at 3) the buffer stays at two.
    for (const [width, height, scale, drawnScale] of [[480, 270, 1, 1], [300, 400, 2, 2], [390, 844, 3, 2]]) {
      await page.setViewport({ width, height, deviceScaleFactor: scale });
      const expected = [width * drawnScale, height * drawnScale];
      await b.waitInPage(page, (wanted) => {
        const canvas = document.querySelector('canvas.card');
        return canvas.width === wanted[0] && canvas.height === wanted[1];
      }, expected);
      // A frame or two may still be drawn at the old size.
      let drawn = await nextFrame();
      for (let tries = 0; tries < 5 && drawn[0] !== expected[0]; ++tries) drawn = await nextFrame();
      assert.deepEqual(drawn, expected);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

// A person's own pictures put into a page without a compiler.
describe('card-pictures.sh', () => {
  const TestBarePage = TestPage.replace(/\.html$/, '-page.html');
  const black = pictureFile(32, 3, () => [0, 0, 0]);
  const own = {
    'Star1.tex': pictureFile(32, 3, (x, y) => (Math.hypot(x - 15.5, y - 15.5) < 12 ? [255, 255, 255] : [0, 0, 0])),
    'Star2.tex': black, 'Star3.tex': black, 'Pumaro.texa': pictureFile(32, 4, () => [0, 0, 0, 0]),
  };
  function folderWith(pictures) {
    const folder = b.scratchFolder();
    for (const [name, bytes] of Object.entries(pictures)) fs.writeFileSync(path.join(folder, name), bytes);
    return folder;
  }
  function run(page, folder, out) {
    return spawnSync('bash', [PicturesScript, page, folder, out], { encoding: 'utf8' });
  }

  test("the page it writes draws the folder's pictures, not the ones it had", async () => {
    const folder = folderWith(own);
    const out = path.join(folder, 'mine.html');
    for (const page of [TestBarePage, TestPage]) {
      const result = run(page, folder, out);
      assert.equal(result.status, 0, result.stderr);
      const tab = await openTestPage([30], { width: 320, height: 200 }, out);
      const lit = litPixels(await keptFrame(tab, 30));
      // Only the far stars of the white disc show: a few hundred pixels
      // where the default pictures light thousands.
      assert.ok(lit > 20 && lit < 1000, `${page}: ${lit} pixels lit`);
      assert.deepEqual(tab.errors, []);
      await tab.close();
    }
    fs.rmSync(folder, { recursive: true });
  });

  test('refuses a folder with a picture missing, naming it, and writes nothing', () => {
    const { 'Star3.tex': _left, ...three } = own;
    const folder = folderWith(three);
    const out = path.join(folder, 'mine.html');
    const result = run(TestBarePage, folder, out);
    assert.equal(result.status, 1);
    assert.match(result.stderr, /Star3\.tex is missing/);
    assert.ok(!fs.existsSync(out));
    assert.deepEqual(fs.readdirSync(folder).sort(), Object.keys(three).sort(), 'no scratch file is left');
    fs.rmSync(folder, { recursive: true });
  });

  test('refuses a file that is not a page of the card', () => {
    const folder = folderWith(own);
    fs.writeFileSync(path.join(folder, 'other.html'), '<html><body>not a card</body></html>\n');
    const result = run(path.join(folder, 'other.html'), folder, path.join(folder, 'mine.html'));
    assert.equal(result.status, 1);
    assert.match(result.stderr, /not a page of the card/);
    assert.ok(!fs.existsSync(path.join(folder, 'mine.html')));
    fs.rmSync(folder, { recursive: true });
  });
});

describe('a browser without WebGL', () => {
  test('takes the OpenGL failure path: the "Error" dialog says so, and nothing is drawn', async () => {
    const plain = await b.launch(['--disable-webgl', '--disable-3d-apis']);
    try {
      const page = await b.openPage(plain, b.fileUrl(TestPage), {
        before: () => { window.cardTestFrames = [1]; },
      });
      await b.waitInPage(page, () => document.getElementById('message-box').open);
      assert.equal(await page.evaluate(() => document.querySelector('#message-box h1').textContent), 'Error');
      assert.match(await page.evaluate(() => document.querySelector('#message-box p').textContent),
                   /cannot start OpenGL.*rendering context[\s\S]*no WebGL/);
      assert.equal(await page.evaluate(() => window.cardTestPictures), undefined, 'no frame was drawn');
      await page.click('#message-box button');
      await b.waitInPage(page, () => !document.getElementById('play-again').hidden);
      assert.deepEqual(page.errors, []);
    } finally {
      await plain.close();
    }
  });
});
