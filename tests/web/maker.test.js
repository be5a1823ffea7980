// The card maker in headless Chromium: a phone photo (a JPEG turned by its
// EXIF orientation), a greeting and a choice of sound become a card that
// plays in the preview (its sound from a tap on it) and in the saved page;
// the saved zip holds exactly the package's files, the same pictures and
// choice of sound as the page, and its .exe shows the card under Wine.
// The maker fetches nothing and fits a phone's screen.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { launch, openPage, fileUrl, waitInPage, sleep, readPng, describePicture, serve, scratchFolder, required,
        pagePictures, listenToWebAudio } = require('./browser.js');

const maker = required('CARD_MAKER');

const Greeting = 'Happy New Year, dear friend!\nAnna & <Ben>';
const GreetingTitle = 'Happy New Year, dear friend! · Anna & <Ben>';

// A JPEG as a phone writes it: stored 48x32 (landscape, or `width` x
// `height`) with EXIF orientation 6 (turn a quarter clockwise to show), so
// it shows 32x48. The stored top left quarter is red, the rest blue:
// upright, the red is the top right quarter.
async function phonePhoto(page, width = 48, height = 32) {
  const base64 = await page.evaluate(async (w, h) => {
    const canvas = new OffscreenCanvas(w, h);
    const context = canvas.getContext('2d');
    context.fillStyle = 'rgb(40, 60, 220)';
    context.fillRect(0, 0, w, h);
    context.fillStyle = 'rgb(230, 20, 20)';
    context.fillRect(0, 0, w / 2, h / 2);
    const bytes = new Uint8Array(await (await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.95 })).arrayBuffer());
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  }, width, height);
  const jpeg = Buffer.from(base64, 'base64');
  // APP1 "Exif": a little-endian TIFF header and one IFD entry, Orientation
  // (0x0112, SHORT, one value).
  const tiff = Buffer.alloc(26);
  tiff.write('II', 0, 'latin1');
  tiff.writeUInt16LE(42, 2);
  tiff.writeUInt32LE(8, 4);
  tiff.writeUInt16LE(1, 8);
  tiff.writeUInt16LE(0x0112, 10);
  tiff.writeUInt16LE(3, 12);
  tiff.writeUInt32LE(1, 14);
  tiff.writeUInt16LE(6, 18);
  tiff.writeUInt32LE(0, 22);
  const body = Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), tiff]);
  const marker = Buffer.from([0xff, 0xe1, 0, 0]);
  marker.writeUInt16BE(body.length + 2, 2);
  // After SOI and the JFIF APP0 segment, where a camera's APP1 would be.
  let at = 2;
  if (jpeg[2] === 0xff && jpeg[3] === 0xe0) at = 4 + jpeg.readUInt16BE(4);
  return Buffer.concat([jpeg.subarray(0, at), marker, body, jpeg.subarray(at)]);
}

// A card picture file: { width, height, bytesPerTexel, at(x, yFromTop) }.
function texture(bytes, bytesPerTexel) {
  const width = bytes[0] | (bytes[1] << 8);
  const height = bytes[2] | (bytes[3] << 8);
  assert.equal(bytes.length, 4 + width * height * bytesPerTexel, 'the picture file has the size its header says');
  return {
    width, height,
    at: (x, y) => {
      const i = 4 + ((height - 1 - y) * width + x) * bytesPerTexel;
      return Array.from(bytes.subarray(i, i + bytesPerTexel));
    },
  };
}


async function waitForFile(file, timeout = 60000) {
  const until = Date.now() + timeout;
  while (Date.now() < until) {
    if (fs.existsSync(file) && !fs.existsSync(file + '.crdownload')) {
      const size = fs.statSync(file).size;
      await sleep(300);
      if (size > 0 && fs.statSync(file).size === size) return fs.readFileSync(file);
    }
    await sleep(200);
  }
  throw new Error(`${path.basename(file)} was not saved`);
}

// The preview's page once it is the card `expected` says: its title and
// picture names, a canvas and no message box.
async function previewShows(page, expected) {
  const until = Date.now() + 90000;
  let last = null;
  while (Date.now() < until) {
    const frame = page.frames().find((f) => f !== page.mainFrame() && f.url().startsWith('blob:'));
    if (frame) {
      try {
        last = await frame.evaluate(() => ({
          title: document.title,
          pictures: Array.from(document.querySelectorAll('script.card-picture'), (e) => e.dataset.name),
          canvas: !!document.querySelector('canvas.card'),
          message: document.getElementById('message-box').open,
          sound: document.getElementById('card-sound') ? document.getElementById('card-sound').textContent : null,
        }));
        if (last.title === expected.title && last.canvas && !last.message &&
            (expected.sound === undefined || last.sound === expected.sound) &&
            JSON.stringify(last.pictures) === JSON.stringify(expected.pictures)) return;
      } catch (error) {
        // The preview was replaced while it was read.
      }
    }
    await sleep(200);
  }
  assert.fail(`the preview did not become the card: ${JSON.stringify(last)}`);
}

// A control found as a person finds it: by its label (a file input's
// accessible name is on the browser's own button inside it, so the label's
// control is asked for), or by the name it is read out with.
async function control(page, name) {
  const labelled = await page.evaluateHandle((text) => {
    const label = Array.from(document.querySelectorAll('label')).find((l) => l.textContent.trim() === text);
    return label ? label.control : null;
  }, name);
  const element = labelled.asElement();
  return element || page.$(`::-p-aria(${name})`);
}

// What a screenshot of one element shows.
async function elementPicture(page, selector, scratch, name) {
  const file = path.join(scratch, name);
  await (await page.$(selector)).screenshot({ path: file });
  return describePicture(readPng(file));
}

test('a phone photo and a greeting make a card that plays, saved as a page and as a Windows zip', async (t) => {
  const scratch = scratchFolder();
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    if (!process.env.CARD_KEEP_SCRATCH) fs.rmSync(scratch, { recursive: true, force: true });
  });

  // Every request the maker and its preview make: only the maker itself.
  const page = await browser.newPage();
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error.message || error)));
  await page.setViewport({ width: 900, height: 900 });
  const downloads = path.join(scratch, 'downloads');
  fs.mkdirSync(downloads);
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.goto(fileUrl(maker), { waitUntil: 'load' });
  await previewShows(page, { title: 'Happy New Year, Tarmoven!!! :)',
                             pictures: ['Star1.tex', 'Star2.tex', 'Star3.tex', 'Pumaro.texa'] });

  const photo = path.join(scratch, 'phone.jpg');
  fs.writeFileSync(photo, await phonePhoto(page));
  await (await control(page, 'Photo')).uploadFile(photo);
  await page.type('::-p-aria(Greeting)', Greeting);
  await (await control(page, 'Fireworks and a music box tune')).click();
  const withGreeting = ['Star1.tex', 'Star2.tex', 'Star3.tex', 'Pumaro.texa', 'Greeting.texa'];
  await previewShows(page, { title: GreetingTitle, pictures: withGreeting, sound: 'tune' });
  await sleep(1500);
  const previewed = await elementPicture(page, '#preview', scratch, 'preview.png');
  assert.ok(previewed.backgroundShare > 0.3, `the preview plays the card: ${JSON.stringify(previewed)}`);

  await page.click('::-p-aria(Save the card)');
  const saved = (await waitForFile(path.join(downloads, 'newyear-card.html'))).toString('utf8');
  await page.click('::-p-aria(Save for Windows)');
  const version = await page.$eval('meta[name="card-version"]', (m) => m.content);
  const folderName = `newyear-card-${version}-win32`;
  const zip = path.join(downloads, folderName + '.zip');
  await waitForFile(zip);
  assert.deepEqual(errors, []);
  const fetched = requests.filter((url) => url !== fileUrl(maker) && !/^(blob|data):/.test(url));
  assert.deepEqual(fetched, [], 'the maker and its preview fetch nothing');

  await t.test('the photo is upright, fitted inside the square and padded with transparency', () => {
    const sprite = texture(pagePictures(saved).get('Pumaro.texa'), 4);
    assert.deepEqual([sprite.width, sprite.height], [128, 128]);
    // Upright it is 32x48: 85 texels wide in the square, from x = 21.
    for (const [x, y] of [[5, 64], [15, 20], [112, 64], [122, 110]])
      assert.equal(sprite.at(x, y)[3], 0, `padding at ${x},${y} is transparent`);
    const red = ([r, g, b, a]) => a === 255 && r > 150 && b < 100;
    const blue = ([r, g, b, a]) => a === 255 && b > 150 && r < 100;
    assert.ok(red(sprite.at(85, 32)), `top right is red: ${sprite.at(85, 32)}`);
    for (const [x, y] of [[42, 32], [42, 96], [85, 96]])
      assert.ok(blue(sprite.at(x, y)), `${x},${y} is blue: ${sprite.at(x, y)}`);
  });

  await t.test('the saved page carries the greeting picture and text and the tune, and plays', async () => {
    assert.ok(saved.includes('<title>Happy New Year, dear friend! · Anna &amp; &lt;Ben&gt;</title>'));
    assert.match(saved, /\n<script type="text\/plain" id="card-sound" data-cksum="[0-9]+ 4">tune<\/script>\n<!-- pictures end -->\n/);
    const pictures = pagePictures(saved);
    assert.deepEqual([...pictures.keys()], withGreeting);
    const greeting = texture(pictures.get('Greeting.texa'), 4);
    const powerOfTwo = (n) => n > 0 && (n & (n - 1)) === 0;
    assert.ok(powerOfTwo(greeting.width) && greeting.width <= 1024 && powerOfTwo(greeting.height),
              `${greeting.width}x${greeting.height}`);
    let light = 0, edge = 0, top = greeting.height, bottom = 0;
    for (let y = 0; y < greeting.height; ++y) {
      for (let x = 0; x < greeting.width; ++x) {
        const [r, g, b, a] = greeting.at(x, y);
        const border = x === 0 || y === 0 || x === greeting.width - 1 || y === greeting.height - 1;
        if (border) assert.equal(a, 0, `the border at ${x},${y} is transparent`);
        if (a > 200 && r > 230 && g > 215 && b > 180) {
          ++light;
          top = Math.min(top, y);
          bottom = Math.max(bottom, y);
        }
        if (a > 100 && r < 60 && g < 60) ++edge;
      }
    }
    assert.ok(light > 2000, `light letters: ${light} texels`);
    assert.ok(edge > 1000, `a dark edge: ${edge} texels`);
    assert.ok(bottom - top > 100, `two lines of letters, from row ${top} to ${bottom}`);

    const file = path.join(scratch, 'saved.html');
    fs.writeFileSync(file, saved);
    const card = await openPage(browser, fileUrl(file), { width: 640, height: 360 });
    await waitInPage(card, () => !!document.querySelector('canvas.card'));
    await sleep(1500);
    const shown = await elementPicture(card, 'canvas.card', scratch, 'saved.png');
    assert.ok(shown.backgroundShare > 0.3, `the saved card plays: ${JSON.stringify(shown)}`);
    assert.equal(await card.title(), GreetingTitle);
    assert.equal(await card.$eval('canvas.card', (c) => c.getAttribute('aria-label')), GreetingTitle);
    assert.equal(await card.$eval('#message-box', (box) => box.open), false);
    assert.deepEqual(card.errors, []);
    await card.close();
  });

  const unpacked = path.join(scratch, 'unpacked');
  fs.mkdirSync(unpacked);
  execFileSync(required('CARD_CMAKE'), ['-E', 'tar', 'xf', zip], { cwd: unpacked });
  const inside = path.join(unpacked, folderName);

  await t.test('the zip holds the package\'s files, the page\'s pictures, the greeting and the sound', () => {
    const listing = execFileSync(required('CARD_CMAKE'), ['-E', 'tar', 'tf', zip], { encoding: 'utf8' })
      .split('\n').filter((line) => line && !line.endsWith('/')).sort();
    const names = ['newyear-card.exe', 'newyear-card.scr', 'README.txt', 'LICENSE.txt', 'Data/Star1.tex',
                   'Data/Star2.tex', 'Data/Star3.tex', 'Data/Pumaro.texa', 'Data/Greeting.texa', 'Data/Greeting.txt',
                   'Data/Sound.txt'];
    assert.deepEqual(listing, names.map((name) => `${folderName}/${name}`).sort());
    const windows = required('CARD_WINDOWS_BUILD');
    for (const [file, from] of [['newyear-card.exe', required('CARD_MAKER_EXE')],
                                ['newyear-card.scr', required('CARD_MAKER_SCR')],
                                ['README.txt', path.join(windows, 'package/README.txt')],
                                ['LICENSE.txt', path.join(windows, 'package/LICENSE.txt')]])
      assert.ok(fs.readFileSync(path.join(inside, file)).equals(fs.readFileSync(from)), `${file} is the build's`);
    // Both programs without the debug sections the build's own carry (their
    // names, .debug_info and the like, are in the file's string table).
    for (const program of ['newyear-card.exe', 'newyear-card.scr'])
      assert.ok(!fs.readFileSync(path.join(inside, program)).includes('.debug_'), `the zip's ${program} is stripped`);
    assert.equal(fs.readFileSync(path.join(inside, 'Data/Greeting.txt'), 'utf8'), Greeting);
    assert.equal(fs.readFileSync(path.join(inside, 'Data/Sound.txt'), 'utf8'), 'tune\n', 'as scripts/pack --sound tune writes it');
    // The same card as the page, to the byte: card-pictures.sh makes the
    // saved page again from the default page, the zip's Data/ (its choice of
    // sound too) and the still picture the maker drew.
    const again = path.join(scratch, 'again.html');
    const still = /<img src="data:image\/jpeg;base64,([^"]+)"/.exec(saved);
    assert.ok(still, 'the saved page carries a still picture');
    const stillFile = path.join(scratch, 'still.jpg');
    fs.writeFileSync(stillFile, Buffer.from(still[1], 'base64'));
    execFileSync('bash', [required('CARD_PICTURES_SCRIPT'), required('CARD_PAGE'), path.join(inside, 'Data'), again,
                          stillFile]);
    assert.ok(fs.readFileSync(again).equals(Buffer.from(saved, 'utf8')),
              'the zip\'s pictures and greeting make the saved page');
  });

  await t.test('the zip\'s .exe, started from another folder under Wine, shows the card titled by its greeting', () => {
    const shot = path.join(scratch, 'wine.png');
    execFileSync(required('CARD_E2E_TOOL'),
                 ['screenshot', shot, '--build', 'windows', '--size', '800x600', '--after', '4', '--scale', '1', '--beside',
                  '--title', GreetingTitle],
                 { env: { ...process.env, CARD_WINDOWS_EXE: path.join(inside, 'newyear-card.exe'),
                          CARD_WINDOWS_DATA: path.join(inside, 'Data'),
                          CARD_E2E_WINEPREFIX: path.join(scratch, 'wineprefix') },
                   timeout: 400000, stdio: ['ignore', 'inherit', 'inherit'] });
    const picture = readPng(shot);
    const seen = describePicture(picture);
    assert.ok(seen.backgroundShare > 0.3, `the card plays: ${JSON.stringify(seen)}`);
    // The greeting's warm white letters, in the upper part of the screen.
    let letters = 0;
    for (let y = 0; y < picture.height / 2; ++y) {
      for (let x = 0; x < picture.width; ++x) {
        const i = (y * picture.width + x) * 4;
        const [r, g, b] = picture.data.subarray(i, i + 3);
        if (r > 230 && g > 215 && b > 170 && r - b > 15) ++letters;
      }
    }
    assert.ok(letters > 300, `the greeting shows: ${letters} warm white pixels in the upper half`);
  });

  await t.test('with a photo of nothing but detail and the two-line greeting, the card is at most 450 KB', async () => {
    const before = await page.$eval('#preview', (frame) => frame.src);
    const noise = path.join(scratch, 'noise.png');
    fs.writeFileSync(noise, Buffer.from(await page.evaluate(() => {
      const canvas = document.createElement('canvas');
      canvas.width = 640;
      canvas.height = 480;
      const context = canvas.getContext('2d');
      const texels = context.createImageData(640, 480);
      let seed = 12345;
      for (let i = 0; i < texels.data.length; ++i) {
        seed = (seed * 1103515245 + 12345) >>> 0;
        texels.data[i] = i % 4 === 3 ? 255 : seed >>> 24;
      }
      context.putImageData(texels, 0, 0);
      return canvas.toDataURL('image/png').split(',')[1];
    }), 'base64'));
    await (await control(page, 'Photo')).uploadFile(noise);
    await waitInPage(page, (old) => document.getElementById('preview').src !== old, before);
    // The page the preview plays is the one Save writes.
    const card = Buffer.from(await page.$eval('#preview', async (frame) =>
      Array.from(new Uint8Array(await (await fetch(frame.src)).arrayBuffer()))));
    assert.deepEqual([...pagePictures(card.toString('utf8')).keys()], withGreeting);
    assert.ok(card.length <= 450 * 1024, `the card is ${card.length} bytes`);
    t.diagnostic(`a card with a photo of nothing but detail and a two-line greeting: ${card.length} bytes`);
  });
});

test('over HTTP on a phone\'s screen the maker fits, is found by its labels, plays and fetches only itself', async (t) => {
  const browser = await launch();
  const server = await serve(path.dirname(path.resolve(maker)));
  t.after(async () => {
    await browser.close();
    await server.close();
  });
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error.message || error)));
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  await page.goto(server.url(path.basename(maker)), { waitUntil: 'load' });
  await previewShows(page, { title: 'Happy New Year, Tarmoven!!! :)',
                             pictures: ['Star1.tex', 'Star2.tex', 'Star3.tex', 'Pumaro.texa'] });
  const widths = await page.evaluate(() => ({ page: document.documentElement.scrollWidth, screen: innerWidth }));
  assert.ok(widths.page <= widths.screen, `no sideways scrolling: ${JSON.stringify(widths)}`);
  for (const name of ['Photo', 'Greeting', 'Save the card', 'Save for Windows']) {
    const found = await control(page, name);
    assert.ok(found, `a control named "${name}"`);
    const box = await found.boundingBox();
    assert.ok(box && box.x >= 0 && box.x + box.width <= 390, `"${name}" is on the screen: ${JSON.stringify(box)}`);
  }
  assert.equal(await page.$eval('#photo', (input) => input.accept), 'image/*');
  assert.match(await page.$eval('.privacy', (p) => p.textContent), /never uploaded/);
  assert.deepEqual(server.requests, ['/' + path.basename(maker)]);
  const size = fs.statSync(maker).size;
  assert.ok(size < 1.5 * 1024 * 1024, `the maker is ${size} bytes, under 1.5 MB`);
  assert.deepEqual(errors, []);
});

const previewFrame = (page) => page.frames().find((f) => f !== page.mainFrame() && f.url().startsWith('blob:'));

function previewHeard(page) {
  return previewFrame(page).evaluate(() => ({
    contexts: window.heard.contexts.length,
    state: window.heard.contexts.length ? window.heard.contexts[0].state : 'none',
    buffers: window.heard.given.length,
    loudest: Math.max(0, ...window.heard.given.map((g) => g.peak)),
  }));
}

// Until the preview's page has given Web Audio a burst (one comes every
// 0.8 s of the card's time).
async function previewSounds(page) {
  await previewFrame(page).waitForFunction(() => Math.max(0, ...window.heard.given.map((g) => g.peak)) > 0.05 || window.heard.given.length >= 300,
                                           { timeout: 60000, polling: 100 });
}

// The preview plays the card as it will be saved, its sound too: as a
// person's browser allows, from a click on the preview and not before, and
// only the sound chosen.
test('the preview sounds the choice from a click on it, and stays silent with no sound', async (t) => {
  const browser = await launch(['--autoplay-policy=document-user-activation-required']);
  t.after(() => browser.close());
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error.message || error)));
  await page.evaluateOnNewDocument(listenToWebAudio);
  await page.setViewport({ width: 900, height: 900 });
  await page.goto(fileUrl(maker), { waitUntil: 'load' });
  const defaults = { title: 'Happy New Year, Tarmoven!!! :)', pictures: ['Star1.tex', 'Star2.tex', 'Star3.tex', 'Pumaro.texa'] };
  await previewShows(page, { ...defaults, sound: 'none' });
  assert.equal(await page.$eval('input[name="sound"]:checked', (choice) => choice.value), 'none', 'no sound unless chosen');
  const heard = () => previewHeard(page);
  for (const [choice, name] of [['bursts', 'Fireworks that pop'], ['none', 'No sound'], ['tune', 'Fireworks and a music box tune']]) {
    await t.test(name, async () => {
      await (await control(page, name)).click();
      await previewShows(page, { ...defaults, sound: choice });
      await sleep(500);
      assert.deepEqual(await heard(), { contexts: 0, state: 'none', buffers: 0, loudest: 0 }, 'nothing before the click');
      await page.click('#preview');
      if (choice === 'none') {
        await sleep(2000);
        assert.deepEqual(await heard(), { contexts: 0, state: 'none', buffers: 0, loudest: 0 });
        return;
      }
      // A burst comes every 0.8 s of the card's time.
      await previewSounds(page);
      const now = await heard();
      assert.equal(now.contexts, 1);
      assert.equal(now.state, 'running');
      assert.ok(now.loudest > 0.05, `the card is heard: ${JSON.stringify(now)}`);
    });
  }
  assert.deepEqual(errors, []);
});

// On a phone a cover over the preview takes the touches: one tap on it
// shows the card full screen and is the card's first gesture too, so its
// sound starts. The maker opened from a file (its preview is then of
// another, opaque origin) and over HTTP (of its own). The sound is chosen
// by the maker's script, so that the tap is the person's only gesture.
test('on a phone one tap on the preview shows it full screen and starts its sound', async (t) => {
  const browser = await launch(['--autoplay-policy=document-user-activation-required']);
  const server = await serve(path.dirname(path.resolve(maker)));
  t.after(async () => {
    await browser.close();
    await server.close();
  });
  for (const [name, url] of [['from a file', fileUrl(maker)], ['over HTTP', server.url(path.basename(maker))]]) {
    await t.test(name, async () => {
      const page = await browser.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(String(error.message || error)));
      await page.evaluateOnNewDocument(listenToWebAudio);
      await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
      await page.goto(url, { waitUntil: 'load' });
      await page.$eval('input[name="sound"][value="bursts"]', (choice) => choice.click());
      await previewShows(page, { title: 'Happy New Year, Tarmoven!!! :)', sound: 'bursts',
                                 pictures: ['Star1.tex', 'Star2.tex', 'Star3.tex', 'Pumaro.texa'] });
      await sleep(500);
      assert.deepEqual(await previewHeard(page), { contexts: 0, state: 'none', buffers: 0, loudest: 0 }, 'nothing before the tap');
      await page.tap('#preview-touch');
      await previewSounds(page);
      const now = await previewHeard(page);
      assert.equal(now.contexts, 1);
      assert.equal(now.state, 'running');
      assert.ok(now.loudest > 0.05, `the card is heard: ${JSON.stringify(now)}`);
      assert.equal(await page.evaluate(() => document.fullscreenElement && document.fullscreenElement.id), 'preview');
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

// Rows of a greeting picture that hold its light letters, as stretches
// [top, bottom) with gaps of fewer than three rows closed up, and how tall
// the letters of each are on a 1280 x 720 screen as the card places the
// picture (at most 80 % of the width and 30 % of the height, proportions
// kept): from the top of the line's ink to its baseline, the row most
// columns' ink ends on.
function letterHeightsOnTheCard(picture) {
  const light = (x, y) => {
    const [r, g, b, a] = picture.at(x, y);
    return a >= 160 && Math.min(r, g, b) >= 170;
  };
  const scale = Math.min(0.8 * 1280 / picture.width, 0.3 * 720 / picture.height);
  const bands = [];
  for (let y = 0; y < picture.height; ++y) {
    let lit = false;
    for (let x = 0; x < picture.width && !lit; ++x) lit = light(x, y);
    if (!lit) continue;
    if (bands.length && y - bands[bands.length - 1][1] < 3) bands[bands.length - 1][1] = y + 1;
    else bands.push([y, y + 1]);
  }
  return { scale, heights: bands.map(([top, bottom]) => {
    const endsOn = new Array(picture.height).fill(0);
    for (let x = 0; x < picture.width; ++x) {
      for (let y = bottom - 1; y >= top; --y) {
        if (light(x, y)) {
          ++endsOn[y];
          break;
        }
      }
    }
    const baseline = endsOn.indexOf(Math.max(...endsOn));
    return (baseline + 1 - top) * scale;
  }) };
}

// Greetings as a phone's text box gives them, most of them one paragraph:
// each is wrapped into lines whose letters are at least 3 % of a 1280 x 720
// screen's height on the card (a capital letter; two texels less for the
// edges of the light letters), with nothing at the picture's edges; or,
// where that cannot be, the maker says how much fits as it is typed, the
// preview keeps the card before, and nothing is saved.
test('a long greeting is wrapped into readable lines, or refused as it is typed', async (t) => {
  const browser = await launch();
  t.after(() => browser.close());
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error.message || error)));
  await page.setViewport({ width: 900, height: 900 });
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'deny' });
  await page.goto(fileUrl(maker), { waitUntil: 'load' });
  const defaults = ['Star1.tex', 'Star2.tex', 'Star3.tex', 'Pumaro.texa'];
  await previewShows(page, { title: 'Happy New Year, Tarmoven!!! :)', pictures: defaults });

  const paragraph = 'Happy New Year to you and all your family! May the coming year bring you health, joy and many ' +
    'good things, and may we meet again soon to celebrate together with everyone we love.';
  const cases = [
    { name: 'one short line', text: 'Happy New Year!', lines: 1 },
    // The browser's measure of its first line stays within the picture,
    // where card-tex's shaping wraps it.
    { name: 'the README\'s greeting', text: 'Happy New Year, dear friend!\nAnna', lines: 2 },
    { name: 'a long paragraph', text: paragraph, lines: 4 },
    { name: 'a text with no spaces', text: 'HappyNewYear'.repeat(12), lines: 4 },
    { name: 'an Arabic paragraph',
      text: 'سنة جديدة سعيدة لكل العائلة، مع الصحة والسعادة والنجاح في كل ما تفعلونه والفرح الكبير', lines: 3 },
    { name: 'a Hebrew paragraph', text: 'שנה טובה ומתוקה לכל המשפחה, בריאות ואושר, הצלחה בכל אשר תעשו ושמחה רבה בבית',
      lines: 3 },
    { name: '2000 characters', text: 'С Новым годом! Happy New Year! '.repeat(65).slice(0, 2000) },
    { name: 'a line of 10,000 characters', text: 'Happy New Year! '.repeat(625) },
    { name: '120 lines', text: Array(120).fill('Happy New Year').join('\n') },
    { name: '500 lines', text: Array(500).fill('Hi').join('\n') },
  ];
  let title = 'Happy New Year, Tarmoven!!! :)';
  for (const c of cases) {
    await t.test(c.name, async () => {
      await page.$eval('#greeting', (field, text) => {
        field.value = text;
        field.dispatchEvent(new Event('change'));
      }, c.text);
      if (!c.lines) {
        const said = () => page.$eval('#status', (p) => p.textContent);
        await waitInPage(page, () => document.getElementById('status').textContent !== '');
        assert.match(await said(), /^This greeting is too long for the card: about [1-9][0-9]* characters fit\.$/);
        await page.click('::-p-aria(Save the card)');
        assert.match(await said(), /^This greeting is too long for the card/, 'not saved');
        await previewShows(page, { title, pictures: title.startsWith('Happy New Year, Tarmoven') ? defaults
          : defaults.concat(['Greeting.texa']) });
        return;
      }
      title = c.text.split('\n').join(' · ');
      await previewShows(page, { title, pictures: defaults.concat(['Greeting.texa']) });
      const frame = page.frames().find((f) => f !== page.mainFrame() && f.url().startsWith('blob:'));
      const picture = texture(pagePictures(await frame.content()).get('Greeting.texa'), 4);
      assert.ok(picture.width <= 1024 && picture.height <= 4096, `${picture.width} x ${picture.height}`);
      for (let x = 0; x < picture.width; ++x)
        for (const y of [0, picture.height - 1]) assert.equal(picture.at(x, y)[3], 0, `cut at ${x}, ${y}`);
      for (let y = 0; y < picture.height; ++y)
        for (const x of [0, picture.width - 1]) assert.equal(picture.at(x, y)[3], 0, `cut at ${x}, ${y}`);
      const { scale, heights } = letterHeightsOnTheCard(picture);
      assert.equal(heights.length, c.lines, `lines of ${JSON.stringify(heights)}`);
      for (const height of heights)
        assert.ok(height >= 0.03 * 720 - 2 * scale, `letters ${height.toFixed(1)} px tall on the card`);
    });
  }
  assert.deepEqual(errors, []);
});

// The maker on phones' screens, held upright and sideways, as a person goes
// through it: every control a finger's size, nothing sideways to scroll
// after any step, the preview in the card's proportions.
const Screens = [
  { name: 'a small phone, 320 wide', width: 320, height: 640 },
  { name: 'a phone in portrait, 390 x 844', width: 390, height: 844 },
  { name: 'a phone in landscape, 844 x 390', width: 844, height: 390 },
];
// The check of the sprite picture in the page the preview plays.
async function previewSprite(page) {
  for (;;) {
    const frame = page.frames().find((f) => f !== page.mainFrame() && f.url().startsWith('blob:'));
    try {
      if (frame) return await frame.$eval('script.card-picture[data-name="Pumaro.texa"]', (e) => e.dataset.cksum);
    } catch (error) {
      // The preview was replaced while it was read.
    }
    await sleep(100);
  }
}
const LongName = 'IMG_20261231_235959_HDR_PORTRAIT_BEAUTY_FILTER_WARM_NIGHT_MODE_EDITED_FINAL_copy';

test('on phones\' screens: controls a finger\'s size, nothing to scroll sideways, the card\'s proportions', async (t) => {
  const scratch = scratchFolder();
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  });
  const notPicture = path.join(scratch, `${LongName}.jpg`);
  fs.writeFileSync(notPicture, 'This is a letter, not a picture.\n');
  for (const screen of Screens) {
    await t.test(screen.name, async () => {
      const page = await browser.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(String(error.message || error)));
      await page.setViewport({ width: screen.width, height: screen.height, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
      await page.goto(fileUrl(maker), { waitUntil: 'load' });
      await previewShows(page, { title: 'Happy New Year, Tarmoven!!! :)',
                                 pictures: ['Star1.tex', 'Star2.tex', 'Star3.tex', 'Pumaro.texa'] });
      // Against the screen's width: a phone's browser widens its window to
      // what is too wide.
      const noSidewaysScroll = async (step) => {
        const widths = await page.evaluate(() => ({ page: document.documentElement.scrollWidth, window: innerWidth }));
        assert.ok(widths.page <= screen.width && widths.window === screen.width,
                  `${step}: nothing scrolls sideways at ${screen.width}: ${JSON.stringify(widths)}`);
      };
      await noSidewaysScroll('at first');

      // A photo with a long name, then a file of that kind of name that is
      // not a picture: the card and the field both keep the photo.
      const good = path.join(scratch, `${LongName}.png`);
      if (!fs.existsSync(good)) fs.writeFileSync(good, await phonePhoto(page));
      const photo = await control(page, 'Photo');
      const defaultSprite = await previewSprite(page);
      await photo.uploadFile(good);
      const until = Date.now() + 60000;
      while (await previewSprite(page) === defaultSprite && Date.now() < until) await sleep(200);
      await noSidewaysScroll('a photo with a long name');
      const photoSprite = await previewSprite(page);
      assert.notEqual(photoSprite, defaultSprite, 'the card has the photo');
      await photo.uploadFile(notPicture);
      await waitInPage(page, () => /not a picture/.test(document.getElementById('status').textContent));
      await noSidewaysScroll('a file that is not a picture');
      assert.deepEqual(await page.$eval('#photo', (input) => Array.from(input.files, (f) => f.name)), [`${LongName}.png`],
                       'the field shows the photo the card has');
      assert.equal(await previewSprite(page), photoSprite, 'the card keeps the photo');

      // A greeting with a character no font has (a private-use one).
      await page.type('::-p-aria(Greeting)', 'Happy New Year \uE123!');
      await waitInPage(page, () => /has no font for \uE123;/.test(document.getElementById('status').textContent));
      await noSidewaysScroll('a greeting with a character no font has');

      // Every control, the ones under More too.
      await page.click('summary');
      const small = await page.evaluate(() => {
        const controls = document.querySelectorAll('button:not([hidden]), summary, input[type=file], textarea, label.check');
        return Array.from(controls, (c) => ({ what: c.id || c.textContent.trim().slice(0, 20), box: c.getBoundingClientRect() }))
          .filter(({ box }) => box.width < 44 || box.height < 44)
          .map(({ what, box }) => `${what}: ${Math.round(box.width)} x ${Math.round(box.height)}`);
      });
      assert.deepEqual(small, [], 'every control is at least 44 x 44');
      await noSidewaysScroll('More opened');

      // The preview in the card's 16:9, on the screen.
      const box = await page.$eval('#preview', (frame) => {
        const b = frame.getBoundingClientRect();
        return { width: b.width, height: b.height };
      });
      assert.ok(Math.abs(box.width / box.height - 16 / 9) < 0.02, `the preview is 16:9: ${JSON.stringify(box)}`);
      assert.ok(box.height <= screen.height, `the preview fits the screen's height: ${JSON.stringify(box)}`);

      // A swipe up that starts on the preview scrolls the maker.
      await page.evaluate(() => window.scrollTo(0, 0));
      const at = await page.$eval('#preview', (frame) => {
        const b = frame.getBoundingClientRect();
        return { x: b.left + b.width / 2, y: b.top + b.height * 0.8 };
      });
      await page.touchscreen.touchStart(at.x, at.y);
      for (let step = 1; step <= 10; ++step) await page.touchscreen.touchMove(at.x, at.y - 15 * step);
      await page.touchscreen.touchEnd();
      await waitInPage(page, () => window.scrollY > 0, undefined, 5000).catch(() => {});
      assert.ok(await page.evaluate(() => window.scrollY > 0), 'the swipe scrolled the page');
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

// The resident memory of a browser and every process it started, in bytes.
function browserMemory(browser) {
  const processes = execFileSync('ps', ['-e', '-o', 'pid=,ppid=,rss='], { encoding: 'utf8' }).trim().split('\n')
    .map((line) => line.trim().split(/\s+/).map(Number));
  let bytes = 0;
  const family = new Set([browser.process().pid]);
  for (let grown = true; grown;) {
    grown = false;
    for (const [pid, parent] of processes)
      if (family.has(parent) && !family.has(pid)) {
        family.add(pid);
        grown = true;
      }
  }
  for (const [pid, , rss] of processes) if (family.has(pid)) bytes += rss * 1024;
  return bytes;
}

test('a 12000 x 9000 photo takes the browser less than 300 MB above the maker at rest, and is upright', async (t) => {
  const scratch = scratchFolder();
  const big = path.join(scratch, 'big.jpg');
  // Made in a browser of its own, which is gone before the measuring.
  const making = await launch();
  fs.writeFileSync(big, await phonePhoto(await making.newPage(), 12000, 9000));
  await making.close();
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  });
  const page = await browser.newPage();
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await page.goto(fileUrl(maker), { waitUntil: 'load' });
  const before = await previewSprite(page);
  await sleep(2000);
  const rest = browserMemory(browser);
  let most = rest;
  const watch = setInterval(() => { most = Math.max(most, browserMemory(browser)); }, 25);
  await (await control(page, 'Photo')).uploadFile(big);
  const until = Date.now() + 90000;
  while (await previewSprite(page) === before && Date.now() < until) await sleep(100);
  await sleep(1000);
  clearInterval(watch);
  const heap = (await page.metrics()).JSHeapUsedSize;
  const above = Math.round((most - rest) / 2 ** 20);
  assert.ok(above < 300, `${above} MB above the ${Math.round(rest / 2 ** 20)} MB at rest (JS heap ${Math.round(heap / 2 ** 20)} MB)`);
  assert.equal(await page.$eval('#status', (s) => s.textContent), '');
  // Upright: the red quarter is the top right one.
  const frame = page.frames().find((f) => f !== page.mainFrame() && f.url().startsWith('blob:'));
  const sprite = texture(pagePictures(await frame.content()).get('Pumaro.texa'), 4);
  const [r, , b] = sprite.at(85, 32);
  const [r2, , b2] = sprite.at(42, 96);
  assert.ok(r > 150 && b < 100 && b2 > 150 && r2 < 100, `upright: ${sprite.at(85, 32)} and ${sprite.at(42, 96)}`);
});
