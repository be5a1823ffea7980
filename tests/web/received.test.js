// The HTML card as people receive it, in headless Chromium: a page left in
// a background tab or opened in one, a main thread stalled for a while,
// phones in portrait and landscape, a lost WebGL context, reduced motion,
// full screen asked for again and again, touch screens, what a page is
// expected to carry, a page damaged or cut on its way, its deflated
// pictures unpacked, and a page on a slow line.
//
// CARD_PAGE is the shipped page, CARD_TEST_PAGE the test build (a clock
// that moves 1/60 s per frame and reads back the frames window.cardTestFrames
// names), CARD_GOLDEN the folder of the golden pictures.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, test } = require('node:test');
const { KnownDevices } = require('puppeteer-core');
const { PNG } = require('pngjs');
const b = require('./browser.js');

const ShippedPage = b.required('CARD_PAGE');
const TestPage = b.required('CARD_TEST_PAGE');
const Golden = b.required('CARD_GOLDEN');

let browser;
before(async () => {
  browser = await b.launch();
});
after(async () => {
  if (browser) await browser.close();
});

function openTestPage(frames, options = {}, file = TestPage) {
  return b.openPage(browser, b.fileUrl(file), {
    ...options,
    before: (wanted) => {
      window.cardTestFrames = wanted;
    },
    beforeArg: frames,
  });
}

// Lit pixels (brighter than the dark blue background) per row, top first.
function litRows(picture) {
  const rows = new Array(picture.height).fill(0);
  for (let y = 0; y < picture.height; ++y)
    for (let x = 0; x < picture.width; ++x) {
      const i = (y * picture.width + x) * 4;
      if (Math.max(picture.data[i], picture.data[i + 1], picture.data[i + 2] - 51) > 40) ++rows[y];
    }
  return rows;
}

// The share of the lit pixels in the densest stretch of an eighth of the
// height (at any offset). Stars fall at one speed, so a scene advanced by a
// long gap at once puts them all in one row for good (about 0.7 to 0.9);
// a card that plays as it should stays near 0.2.
function densestEighthShare(picture) {
  const rows = litRows(picture);
  const span = Math.round(picture.height / 8);
  let inSpan = rows.slice(0, span).reduce((sum, n) => sum + n, 0);
  let densest = inSpan;
  for (let y = span; y < rows.length; ++y) {
    inSpan += rows[y] - rows[y - span];
    densest = Math.max(densest, inSpan);
  }
  const total = rows.reduce((sum, n) => sum + n, 0);
  return densest / total;
}

// Lit pixels per quarter of the height, top first.
function litQuarters(picture) {
  const rows = litRows(picture);
  const quarters = [0, 0, 0, 0];
  rows.forEach((n, y) => { quarters[Math.floor((y * 4) / rows.length)] += n; });
  return quarters;
}

// The white blobs of a picture that do not touch its edges, as their
// bounding boxes' width : height (4-connected).
function whiteBlobs(picture) {
  const { width, height, data } = picture;
  const seen = new Uint8Array(width * height);
  const white = (p) => data[p * 4] > 200 && data[p * 4 + 1] > 200 && data[p * 4 + 2] > 200;
  const blobs = [];
  for (let start = 0; start < width * height; ++start) {
    if (seen[start] || !white(start)) continue;
    let [x0, x1, y0, y1, area] = [width, -1, height, -1, 0];
    const stack = [start];
    seen[start] = 1;
    while (stack.length) {
      const p = stack.pop();
      const x = p % width;
      const y = (p - x) / width;
      x0 = Math.min(x0, x); x1 = Math.max(x1, x); y0 = Math.min(y0, y); y1 = Math.max(y1, y);
      ++area;
      for (const [nx, ny] of [[x - 1, y], [x + 1, y], [x, y - 1], [x, y + 1]]) {
        const q = ny * width + nx;
        if (nx >= 0 && ny >= 0 && nx < width && ny < height && !seen[q] && white(q)) {
          seen[q] = 1;
          stack.push(q);
        }
      }
    }
    if (x0 > 0 && y0 > 0 && x1 < width - 1 && y1 < height - 1 && area >= 30)
      blobs.push((x1 - x0 + 1) / (y1 - y0 + 1));
  }
  return blobs;
}

function median(values) {
  const sorted = [...values].sort((a, b2) => a - b2);
  return sorted[Math.floor(sorted.length / 2)];
}

// Another tab brought to the front hides the page; closing it shows the
// page again.
async function hide(page) {
  const other = await browser.newPage();
  await other.bringToFront();
  await b.waitInPage(page, () => document.visibilityState === 'hidden');
  return other;
}

async function show(page, other) {
  await page.bringToFront();
  await other.close();
  await b.waitInPage(page, () => document.visibilityState === 'visible');
}

describe('time stands still while the page is hidden', () => {
  // The shipped page on the browser's own clock: a control never hidden,
  // one hidden for 10 s while playing, and one opened in a background tab.
  const Cases = [
    { name: 'never hidden (the control)' },
    { name: 'hidden for 10 s after a second of play', playFirst: 1000, hidden: 10000 },
    { name: 'opened in a background tab and shown 10 s later', openHidden: true, hidden: 10000 },
  ];
  for (const c of Cases) {
    test(`${c.name}: the stars stay spread over the height`, async () => {
      const page = await browser.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      await page.setViewport({ width: 480, height: 270 });
      let other = null;
      if (c.openHidden) {
        other = await browser.newPage();
        await other.bringToFront();
      }
      await page.goto(b.fileUrl(ShippedPage), { waitUntil: 'load' });
      if (c.openHidden) {
        assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
      } else if (c.hidden) {
        await b.sleep(c.playFirst);
        other = await hide(page);
      }
      if (other) {
        await b.sleep(c.hidden);
        await show(page, other);
      }
      await b.sleep(1500);
      const picture = await b.screenshot(page);
      const share = densestEighthShare(picture);
      assert.ok(share < 0.4, `${Math.round(share * 100)}% of the lit pixels in an eighth of the height ` +
                             `(per quarter: ${litQuarters(picture)})`);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

// Lit pixels per eighth of the height, top first, added to `eighths`.
function addLitEighths(picture, eighths) {
  litRows(picture).forEach((n, y) => { eighths[Math.floor((y * 8) / picture.height)] += n; });
}

describe('a stalled main thread', () => {
  // Only the near and middle stars show (the sprites are transparent, and
  // Star1.tex, the far stars' and the fireworks' picture, is black): many
  // small glows at random heights, where a few large sprites and bursts
  // would make any eighth's share a matter of chance.
  test('12 s without a frame: the page goes on where it was, its stars spread over the height as before', async () => {
    const file = b.pageWithPictures(ShippedPage, {
      'Star1.tex': b.pictureFile(32, 3, () => [0, 0, 0]),
      'Pumaro.texa': b.pictureFile(32, 4, () => [0, 0, 0, 0]),
    });
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.setViewport({ width: 640, height: 360 });
    await page.goto(b.fileUrl(file), { waitUntil: 'load' });
    // The first few seconds' hint at the bottom is no star.
    await page.addStyleTag({ content: '#hint { display: none !important; }' });
    const shots = [800, 1200, 1600, 2000];
    const takeShots = async (from) => {
      const eighths = new Array(8).fill(0);
      for (const at of shots) {
        await b.sleep(Math.max(0, from + at - Date.now()));
        addLitEighths(await b.screenshot(page), eighths);
      }
      return eighths;
    };
    // Until the stall, this is a page that never stalled.
    const before = await takeShots(Date.now());
    await page.evaluate(() => {
      const end = performance.now() + 12000;
      while (performance.now() < end);
    });
    const after = await takeShots(Date.now());
    const sum = (values) => values.reduce((total, n) => total + n, 0);
    assert.ok(sum(before) > 0 && sum(after) > 0, `lit pixels before ${before}, after ${after}`);
    for (let i = 0; i < 8; ++i)
      assert.ok(after[i] / sum(after) <= (2 * before[i]) / sum(before),
                `eighth ${i + 1} from the top holds more than twice its share: lit pixels per eighth before ` +
                `the stall ${before}, after ${after}`);
    assert.deepEqual(errors, []);
    await page.close();
    fs.rmSync(path.dirname(file), { recursive: true });
  });
});

describe('phones in portrait and landscape', () => {
  // Square white sprites on black: each sprite shows as a white blob whose
  // box keeps the on-screen width : height of a square (a sprite turning
  // about its vertical or horizontal axis narrows one way or the other, so
  // the median is the square's).
  const black = b.pictureFile(32, 3, () => [0, 0, 0]);
  const whiteSquares = {
    'Star1.tex': black, 'Star2.tex': black, 'Star3.tex': black,
    'Pumaro.texa': b.pictureFile(32, 4, () => [255, 255, 255, 255]),
  };
  const Screens = [
    { name: 'a phone in portrait, 390x844 at ratio 3', device: KnownDevices['iPhone 12'], portrait: true },
    { name: 'a Pixel in portrait, 393x851', device: KnownDevices['Pixel 5'], portrait: true },
    { name: 'a Pixel in landscape, 851x393', device: KnownDevices['Pixel 5 landscape'], portrait: false },
    { name: 'a 16:9 monitor, 640x360', viewport: { width: 640, height: 360 }, portrait: false },
  ];
  for (const screen of Screens) {
    test(`${screen.name}: sprites keep their shape in portrait, landscape as it always was`, async () => {
      const file = b.pageWithPictures(TestPage, whiteSquares);
      const page = await openTestPage([90], {
        ...(screen.viewport || {}),
        prepare: screen.device ? (p) => p.emulate(screen.device) : undefined,
      }, file);
      const picture = await b.keptFrame(page, 90);
      const shapes = whiteBlobs(picture);
      assert.ok(shapes.length >= 4, `only ${shapes.length} whole sprites on screen`);
      const ratio = median(shapes);
      const { width, height } = await page.evaluate(() => ({ width: innerWidth, height: innerHeight }));
      if (screen.portrait) {
        assert.ok(ratio > 0.9 && ratio < 1.6, `sprites ${ratio.toFixed(2)} times as wide as tall`);
      } else {
        // The square frustum stretched over the screen: 0.8 x width / height.
        const stretched = (0.8 * width) / height;
        assert.ok(Math.abs(ratio / stretched - 1) < 0.12, `sprites ${ratio.toFixed(2)}, not ${stretched.toFixed(2)}`);
      }
      assert.deepEqual(page.errors, []);
      await page.close();
      fs.rmSync(path.dirname(file), { recursive: true });
    });
  }

  test('in portrait the stars fill the screen from top to bottom', async () => {
    // The stars alone (no sprites), before the first burst, whose sparks
    // would crowd one part of the screen: every quarter of the height has
    // its share of them.
    const file = b.pageWithPictures(TestPage, { 'Pumaro.texa': b.pictureFile(32, 4, () => [0, 0, 0, 0]) });
    const page = await openTestPage([40], { prepare: (p) => p.emulate(KnownDevices['iPhone 12']) }, file);
    const quarters = litQuarters(await b.keptFrame(page, 40));
    const mean = quarters.reduce((sum, n) => sum + n, 0) / quarters.length;
    assert.ok(quarters.every((n) => n > 0.25 * mean), `lit pixels per quarter, top first: ${quarters}`);
    await page.close();
    fs.rmSync(path.dirname(file), { recursive: true });
  });
});

describe('a lost WebGL context', () => {
  const lose = (page) => page.evaluate(() => {
    window.cardLoseContext = document.querySelector('canvas.card').getContext('webgl').getExtension('WEBGL_lose_context');
    window.cardLoseContext.loseContext();
  });

  test('restored: the pictures are made again and the same scene plays on', async () => {
    const page = await b.openPage(browser, b.fileUrl(TestPage), {
      before: () => {
        window.cardTestFrames = {
          indexOf: (frame) => { window.cardLatestFrame = frame; return frame === 30 || frame === 120 ? 0 : -1; },
        };
      },
    });
    await b.keptFrame(page, 30);
    await lose(page);
    await b.waitInPage(page, () => document.querySelector('canvas.card').getContext('webgl').isContextLost());
    const stoppedAt = await page.evaluate(() => window.cardLatestFrame);
    await b.sleep(700);
    assert.equal(await page.evaluate(() => window.cardLatestFrame), stoppedAt, 'no frames while it is lost');
    await page.evaluate(() => window.cardLoseContext.restoreContext());
    const frame = await b.keptFrame(page, 120);
    const golden = b.goldenPicture(Golden, 120);
    assert.ok(b.withinTolerance(frame, golden),
              `frame 120: ${b.pixelsOver(frame, golden, b.ChannelTolerance)} pixels differ`);
    assert.equal(await page.evaluate(() => document.getElementById('message-box').open), false);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('lost while the page is hidden: no message however long it stays hidden, and it plays on', async () => {
    const page = await openTestPage([20, 60]);
    await b.keptFrame(page, 20);
    const other = await hide(page);
    await lose(page);
    await b.sleep(6000); // longer than a shown page waits for its context
    await show(page, other);
    await page.evaluate(() => window.cardLoseContext.restoreContext());
    await b.keptFrame(page, 60);
    assert.equal(await page.evaluate(() => document.getElementById('message-box').open), false);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('never given back: the OpenGL "Error" message, then Play again plays', async () => {
    const page = await openTestPage([10]);
    await b.keptFrame(page, 10);
    await lose(page);
    await b.waitInPage(page, () => document.getElementById('message-box').open, undefined, 30000);
    assert.equal(await page.evaluate(() => document.querySelector('#message-box h1').textContent), 'Error');
    assert.match(await page.evaluate(() => document.querySelector('#message-box p').textContent),
                 /cannot start OpenGL.*lost/);
    await page.click('#message-box button');
    await b.waitInPage(page, () => !document.getElementById('play-again').hidden);
    await page.evaluate(() => { window.cardTestPictures = {}; });
    await page.click('#play-again');
    await b.keptFrame(page, 10);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('reduced motion', () => {
  test('the card waits, still, on its first frame with a Play control, and plays when asked', async () => {
    const page = await openTestPage([1, 2], {
      prepare: (p) => p.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]),
    });
    await b.keptFrame(page, 1);
    await b.sleep(800);
    assert.equal(await page.evaluate(() => window.cardTestPictures[2]), undefined, 'no second frame before Play');
    assert.ok(await page.evaluate(() => !document.getElementById('play').hidden), 'Play is shown');
    const size = await b.boxSize(page, '#play');
    assert.ok(size.width >= b.Tap && size.height >= b.Tap, `Play is a finger's size: ${JSON.stringify(size)}`);
    await page.click('#play');
    await b.keptFrame(page, 2);
    assert.ok(await page.evaluate(() => document.getElementById('play').hidden));
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('full screen, the hint and touch screens', () => {
  const fullScreen = (page) => page.evaluate(() => document.fullscreenElement !== null);

  test('Tab and modifier keys leave full screen alone; every other key or click asks again after it was left',
       async () => {
    const page = await b.openPage(browser, b.fileUrl(ShippedPage));
    await b.cardPlays(page);
    assert.equal(await page.evaluate(() => document.getElementById('hint').textContent),
                 'Press a key for full screen \u00b7 Esc ends');
    for (const key of ['Tab', 'Shift', 'Control', 'Alt', 'Meta']) await page.keyboard.press(key);
    await b.sleep(500);
    assert.equal(await fullScreen(page), false, 'Tab and the modifiers ask for nothing');
    assert.ok(await page.evaluate(() => !document.getElementById('hint').classList.contains('faded')));
    for (const gesture of [() => page.keyboard.press('KeyA'), () => page.mouse.click(50, 50),
                           () => page.keyboard.press('Enter')]) {
      await gesture();
      await b.waitInPage(page, () => document.fullscreenElement !== null);
      await page.evaluate(() => document.exitFullscreen());
      await b.waitInPage(page, () => document.fullscreenElement === null);
    }
    assert.ok(await page.evaluate(() => document.getElementById('hint').classList.contains('faded')),
              'the hint is gone after the first gesture');
    assert.ok(await page.evaluate(() => document.getElementById('play-again').hidden), 'the card plays on');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('on a touch screen: the tap hint, full screen on a tap, and a control that plays the card again',
       async () => {
    const page = await openTestPage([1, 5], { prepare: (p) => p.emulate(KnownDevices['Pixel 5']) });
    const first = await b.keptFrame(page, 1);
    await b.keptFrame(page, 5);
    assert.equal(await page.evaluate(() => document.getElementById('hint').textContent), 'Tap for full screen');
    assert.ok(await page.evaluate(() => document.getElementById('replay').hidden), 'no control before a tap');
    await page.touchscreen.tap(150, 300);
    await b.waitInPage(page, () => document.fullscreenElement !== null);
    assert.ok(await page.evaluate(() => !document.getElementById('replay').hidden));
    const size = await b.boxSize(page, '#replay');
    assert.ok(size.width >= b.Tap && size.height >= b.Tap, `Play again is a finger's size: ${JSON.stringify(size)}`);
    await page.evaluate(() => { window.cardTestPictures = {}; });
    await page.tap('#replay');
    const again = await b.keptFrame(page, 1);
    assert.ok(again.data.equals(first.data), 'the card starts again from the beginning');
    assert.equal(await page.evaluate(() => document.querySelectorAll('canvas.card').length), 1);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a phone without the full-screen API: the page covers the whole screen and cannot scroll', async () => {
    const page = await b.openPage(browser, b.fileUrl(ShippedPage), {
      before: () => {
        delete Element.prototype.requestFullscreen;
        delete Element.prototype.webkitRequestFullscreen;
      },
      prepare: (p) => p.emulate(KnownDevices['iPhone 12']),
    });
    await b.cardPlays(page);
    await page.touchscreen.tap(100, 200);
    await b.sleep(300);
    const seen = await page.evaluate(() => {
      const box = document.querySelector('canvas.card').getBoundingClientRect();
      return {
        covers: box.left === 0 && box.top === 0 && box.width === innerWidth && box.height === innerHeight,
        scrolls: document.scrollingElement.scrollHeight > innerHeight || document.scrollingElement.scrollWidth > innerWidth,
        viewport: document.querySelector('meta[name="viewport"]').content,
        hint: document.getElementById('hint').hidden ? '' : document.getElementById('hint').textContent,
        replay: !document.getElementById('replay').hidden,
      };
    });
    assert.deepEqual(seen, {
      covers: true, scrolls: false, viewport: 'width=device-width, initial-scale=1, viewport-fit=cover', hint: '',
      replay: true,
    });
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('what people expect of a page', () => {
  test('dark blue before the program has even started', async () => {
    const page = await b.openPage(browser, b.fileUrl(ShippedPage), {
      before: () => {
        WebAssembly.instantiate = () => new Promise(() => {});
        WebAssembly.instantiateStreaming = () => new Promise(() => {});
      },
    });
    // All of it but the hint's line at the bottom.
    const picture = await b.screenshot(page);
    const above = Math.floor(picture.height * 0.75) * picture.width * 4;
    let blue = 0;
    for (let i = 0; i < above; i += 4)
      if (picture.data[i] === 0 && picture.data[i + 1] === 0 && picture.data[i + 2] === 51) ++blue;
    assert.equal(blue, above / 4);
    await page.close();
  });

  test("the tab's icon is the sprite picture, the canvas has the title as its label, previews get the title",
       async () => {
    // A red sprite picture, so that the icon shows where it comes from.
    const file = b.pageWithPictures(TestPage, { 'Pumaro.texa': b.pictureFile(16, 4, () => [255, 0, 0, 255]) });
    const page = await openTestPage([], {}, file);
    await b.cardPlays(page);
    const seen = await page.evaluate(() => ({
      icon: document.querySelector('link[rel="icon"]').href,
      role: document.querySelector('canvas.card').getAttribute('role'),
      label: document.querySelector('canvas.card').getAttribute('aria-label'),
      title: document.title,
      description: document.querySelector('meta[name="description"]').content,
      preview: document.querySelector('meta[property="og:title"]').content,
      images: document.querySelectorAll('meta[property="og:image"], meta[name="twitter:image"]').length,
    }));
    assert.equal(seen.role, 'img');
    assert.equal(seen.label, seen.title);
    assert.equal(seen.preview, seen.title);
    assert.ok(seen.description.length > 20);
    assert.equal(seen.images, 0);
    assert.match(seen.icon, /^data:image\/png;base64,/);
    const icon = PNG.sync.read(Buffer.from(seen.icon.split(',')[1], 'base64'));
    const centre = (16 * icon.width + 16) * 4;
    assert.deepEqual([...icon.data.subarray(centre, centre + 4)], [255, 0, 0, 255]);
    await page.close();
    fs.rmSync(path.dirname(file), { recursive: true });
  });
});

describe('a damaged or cut page', () => {
  const whole = fs.readFileSync(ShippedPage, 'latin1');
  const program = whole.indexOf('<script id="card-program"');
  const programEnd = whole.indexOf('</script>', program);
  const wasm = whole.indexOf('base64,', program) + 'base64,'.length;
  const pictureText = (name) => whole.indexOf('>', whole.indexOf(`data-name="${name}"`)) + 1;
  const changeAt = (at) => (html) => html.slice(0, at) + (html[at] === 'A' ? 'B' : 'A') + html.slice(at + 1);
  const dropAt = (at) => (html) => html.slice(0, at) + html.slice(at + 1);
  const cutAt = (at) => (html) => html.slice(0, at);
  const Damages = [
    ['a base64 character of a picture changed', changeAt(pictureText('Star2.tex') + 500)],
    ['a base64 character of a picture missing', dropAt(pictureText('Pumaro.texa') + 1000)],
    ['a character of the program changed', changeAt(wasm + 20000)],
    ['cut in its head', cutAt(whole.indexOf('<style') + 100)],
    ['cut among the pictures', cutAt(pictureText('Star3.tex') + 3000)],
    ['cut inside the program', cutAt(Math.round((program + programEnd) / 2))],
    ['cut right after the program', cutAt(programEnd + '</script>\n'.length)],
    ['cut inside its last script', cutAt(whole.length - 1500)],
  ];
  // A few hundred changed and missing bytes and cuts at fresh positions in
  // every run, spread over the whole page after its first kilobyte: half of
  // them in the page's own parts (head, style sheet, what it shows, its
  // script), a quarter on the tags around the pictures and the program, a
  // quarter anywhere. None may leave a page that neither plays nor says it
  // is damaged. The pages are opened in parallel tabs of the one browser.
  test('bytes changed, missing or cut anywhere after the first kilobyte: the page plays or says it is damaged',
    async () => {
      const seed = Date.now() >>> 0;
      let state = seed;
      const random = (n) => {
        state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
        return Math.floor((state / 4294967296) * n);
      };
      const firstPicture = whole.indexOf('<script type="application/octet-stream"');
      const own = [[1024, firstPicture], [programEnd, whole.length]];
      const tags = [];
      for (let at = whole.indexOf('<script', firstPicture); at !== -1 && at < programEnd + 1; at = whole.indexOf('<script', at + 1)) {
        tags.push([at, whole.indexOf('>', at) + 1]);
        const close = whole.indexOf('</script>', at);
        tags.push([close - 2, close + '</script>'.length + 1]);
      }
      const inRanges = (ranges) => {
        const [from, to] = ranges[random(ranges.length)];
        return from + random(to - from);
      };
      const Replacements = 'Aa0 <>"=/\n;)(-!.x';
      const damages = [];
      for (let i = 0; i < 240; ++i) {
        const at = i % 4 < 2 ? inRanges(own) : i % 4 === 2 ? inRanges(tags) : 1024 + random(whole.length - 1024);
        const kind = ['changed', 'changed', 'missing', 'cut'][random(4)];
        let by = Replacements[random(Replacements.length)];
        if (by === whole[at]) by = by === 'A' ? 'B' : 'A';
        damages.push({ at, kind, by });
      }
      const damaged = ({ at, kind, by }) =>
        kind === 'cut' ? whole.slice(0, at) : whole.slice(0, at) + (kind === 'changed' ? by : '') + whole.slice(at + 1);
      const folder = b.scratchFolder();
      const silent = [];
      const open = async (damage, n) => {
        const file = path.join(folder, `card-${n}.html`);
        fs.writeFileSync(file, damaged(damage), 'latin1');
        const page = await b.openPage(browser, b.fileUrl(file), { width: 160, height: 90 });
        try {
          await b.waitInPage(page, () => {
            const canvas = document.querySelector('canvas.card');
            return document.getElementById('damaged') !== null ||
              (canvas !== null && getComputedStyle(canvas).cursor === 'none');
          }, undefined, 30000);
        } catch (error) {
          silent.push(`${damage.kind} at ${damage.at}${damage.kind === 'changed' ? ` (to ${JSON.stringify(damage.by)})` : ''}` +
            `: ${JSON.stringify(whole.slice(Math.max(0, damage.at - 30), damage.at + 30))}`);
        }
        await page.close();
        fs.rmSync(file);
      };
      let next = 0;
      await Promise.all(Array.from({ length: 6 }, async () => {
        while (next < damages.length) {
          const n = next++;
          await open(damages[n], n);
        }
      }));
      fs.rmSync(folder, { recursive: true });
      assert.deepEqual(silent, [], `seed ${seed}: pages that neither play nor say they are damaged`);
    });

  for (const [name, damage] of Damages) {
    test(`${name}: a readable message that the card file is damaged`, async () => {
      const file = path.join(b.scratchFolder(), 'card.html');
      fs.writeFileSync(file, damage(whole), 'latin1');
      const page = await b.openPage(browser, b.fileUrl(file), { width: 480, height: 270 });
      await b.waitInPage(page, () => document.getElementById('damaged') !== null);
      const text = await page.evaluate(() => document.getElementById('damaged').innerText);
      assert.match(text, /This card file is damaged/);
      assert.match(text, /ask the sender to send it to you again/);
      assert.equal(await page.evaluate(() => document.querySelector('canvas.card')), null, 'no card starts');
      await page.close();
      fs.rmSync(path.dirname(file), { recursive: true });
    });
  }
});

describe('the pictures, deflated in the page', () => {
  // Before the page's scripts: without DecompressionStream when asked (the
  // page's own inflate then unpacks), and the card's Data files read back
  // from its file system once the page has written them.
  function watchData(withoutStream) {
    if (withoutStream) delete window.DecompressionStream;
    let program = null;
    Object.defineProperty(window, 'NewyearCard', {
      configurable: true,
      set: (made) => { program = made; },
      get: () => program && ((card) => {
        const write = card.preRun[0];
        card.preRun[0] = (module) => {
          write(module);
          window.cardData = {};
          for (const name of module.FS.readdir('/Data')) {
            if (name.startsWith('.')) continue;
            const bytes = module.FS.readFile('/Data/' + name);
            let text = '';
            for (let i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
            window.cardData[name] = btoa(text);
          }
        };
        return program(card);
      }),
    });
  }
  const Unpackers = [['DecompressionStream', false], ['the page\'s own inflate', true]];
  const Defaults = b.required('CARD_DEFAULT_PICTURES');

  for (const [unpacker, withoutStream] of Unpackers) {
    test(`${unpacker}: the card is given the default pictures to the byte, and frame 1 is the golden one`,
         async () => {
      const page = await b.openPage(browser, b.fileUrl(TestPage), {
        before: () => { window.cardTestFrames = [1]; },
        prepare: (p) => p.evaluateOnNewDocument(watchData, withoutStream),
      });
      const frame = await b.keptFrame(page, 1);
      const data = await page.evaluate(() => window.cardData);
      assert.deepEqual(Object.keys(data).sort(), ['Pumaro.texa', 'Star1.tex', 'Star2.tex', 'Star3.tex']);
      for (const [name, text] of Object.entries(data))
        assert.ok(Buffer.from(text, 'base64').equals(fs.readFileSync(path.join(Defaults, name))), `${name} is the same`);
      assert.ok(b.withinTolerance(frame, b.goldenPicture(Golden, 1)), 'frame 1 matches the golden picture');
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  // Deflated data that its check vouches for but that does not unpack to
  // the picture's size: cut short, or said to be one byte longer.
  const star2 = fs.readFileSync(path.join(Defaults, 'Star2.tex'));
  const whole = b.deflatedText(star2);
  const Damages = [
    ['cut short', { text: whole.slice(0, whole.length / 2 & ~3), size: star2.length }],
    ['a byte longer than it unpacks to', { text: whole, size: star2.length + 1 }],
  ];
  for (const [unpacker, withoutStream] of Unpackers) {
    for (const [name, picture] of Damages) {
      test(`${unpacker}, deflated data ${name}: the page says it is damaged, and no card starts`, async () => {
        const file = b.pageWithPictures(ShippedPage, { 'Star2.tex': picture });
        const page = await b.openPage(browser, b.fileUrl(file), {
          width: 480, height: 270,
          before: (without) => { if (without) delete window.DecompressionStream; },
          beforeArg: withoutStream,
        });
        await b.waitInPage(page, () => document.getElementById('damaged') !== null);
        assert.match(await page.evaluate(() => document.getElementById('damaged').innerText), /This card file is damaged/);
        assert.equal(await page.evaluate(() => document.querySelector('canvas.card')), null, 'no card starts');
        await page.close();
        fs.rmSync(path.dirname(file), { recursive: true });
      });
    }
  }

  test('on a slow line the dark blue page says the card is on its way within a second, until the card plays',
       async () => {
    const folder = b.scratchFolder();
    fs.copyFileSync(ShippedPage, path.join(folder, 'card.html'));
    const server = await b.serve(folder);
    const page = await browser.newPage();
    await page.setViewport({ width: 480, height: 270 });
    // When the line is first in the page, from the start of the navigation.
    await page.evaluateOnNewDocument(() => {
      new MutationObserver((changes, observer) => {
        if (!document.getElementById('loading')) return;
        window.loadingLineAt = performance.now();
        observer.disconnect();
      }).observe(document, { childList: true, subtree: true });
    });
    const client = await page.createCDPSession();
    await client.send('Network.enable');
    await client.send('Network.emulateNetworkConditions',
                      { offline: false, latency: 150, downloadThroughput: 50 * 1024, uploadThroughput: 50 * 1024 });
    const loaded = page.goto(server.url('card.html'), { waitUntil: 'load', timeout: 120000 });
    await b.waitInPage(page, () => window.loadingLineAt !== undefined);
    const seen = await page.evaluate(() => ({
      at: window.loadingLineAt, text: document.getElementById('loading').textContent,
      still: document.readyState === 'loading',
    }));
    assert.ok(seen.still, 'the page is still on its way');
    assert.ok(seen.at < 1000, `the line is in the page ${Math.round(seen.at)} ms after the navigation began`);
    assert.match(seen.text, /on its way/);
    // Drawn: light letters in the middle of the dark blue.
    const picture = await b.screenshot(page);
    let light = 0;
    for (let y = 120; y < 150; ++y)
      for (let x = 0; x < picture.width; ++x) if (picture.data[(y * picture.width + x) * 4] > 100) ++light;
    assert.ok(light > 50, `the line shows (${light} light pixels)`);
    await loaded;
    await b.cardPlays(page);
    assert.equal(await page.evaluate(() => document.getElementById('loading')), null, 'the line is gone');
    await page.close();
    await server.close();
    fs.rmSync(folder, { recursive: true });
  });
});
