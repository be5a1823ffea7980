// The card maker in headless Chromium: a phone photo (a JPEG turned by its
// EXIF orientation) and a greeting become a card that plays in the preview
// and in the saved page; the saved zip holds exactly the package's files,
// the same pictures as the page, and its .exe shows the card under Wine.
// The maker fetches nothing and fits a phone's screen.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { launch, openPage, fileUrl, waitInPage, sleep, readPng, describePicture, serve, scratchFolder, required } =
  require('./browser.js');

const maker = required('CARD_MAKER');

const Greeting = 'Happy New Year, dear friend!\nAnna & <Ben>';
const GreetingTitle = 'Happy New Year, dear friend! · Anna & <Ben>';

// A JPEG as a phone writes it: stored 48x32 (landscape) with EXIF
// orientation 6 (turn a quarter clockwise to show), so it shows 32x48. The
// stored top left quarter is red, the rest blue: upright, the red is the
// top right quarter.
async function phonePhoto(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.createElement('canvas');
    canvas.width = 48;
    canvas.height = 32;
    const context = canvas.getContext('2d');
    context.fillStyle = 'rgb(40, 60, 220)';
    context.fillRect(0, 0, 48, 32);
    context.fillStyle = 'rgb(230, 20, 20)';
    context.fillRect(0, 0, 24, 16);
    return canvas.toDataURL('image/jpeg', 0.95).split(',')[1];
  });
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

// The pictures of a page of the card, by name, in the page's order.
function pagePictures(html) {
  const found = new Map();
  for (const m of html.matchAll(/<script type="application\/octet-stream" class="card-picture" data-name="([^"]+)"(?: data-cksum="[^"]*")?>([^<]*)<\/script>/g))
    found.set(m[1], Buffer.from(m[2], 'base64'));
  return found;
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
        }));
        if (last.title === expected.title && last.canvas && !last.message &&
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
  const withGreeting = ['Star1.tex', 'Star2.tex', 'Star3.tex', 'Pumaro.texa', 'Greeting.texa'];
  await previewShows(page, { title: GreetingTitle, pictures: withGreeting });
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

  await t.test('the saved page carries the greeting picture and text, and plays', async () => {
    assert.ok(saved.includes('<title>Happy New Year, dear friend! · Anna &amp; &lt;Ben&gt;</title>'));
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

  await t.test('the zip holds the package\'s files, the page\'s pictures and the greeting', () => {
    const listing = execFileSync(required('CARD_CMAKE'), ['-E', 'tar', 'tf', zip], { encoding: 'utf8' })
      .split('\n').filter((line) => line && !line.endsWith('/')).sort();
    const names = ['newyear-card.exe', 'README.txt', 'LICENSE.txt', 'Data/Star1.tex', 'Data/Star2.tex',
                   'Data/Star3.tex', 'Data/Pumaro.texa', 'Data/Greeting.texa', 'Data/Greeting.txt'];
    assert.deepEqual(listing, names.map((name) => `${folderName}/${name}`).sort());
    const windows = required('CARD_WINDOWS_BUILD');
    for (const [file, from] of [['newyear-card.exe', required('CARD_MAKER_EXE')],
                                ['README.txt', path.join(windows, 'package/README.txt')],
                                ['LICENSE.txt', path.join(windows, 'package/LICENSE.txt')]])
      assert.ok(fs.readFileSync(path.join(inside, file)).equals(fs.readFileSync(from)), `${file} is the build's`);
    assert.equal(fs.readFileSync(path.join(inside, 'Data/Greeting.txt'), 'utf8'), Greeting);
    // The same card as the page, to the byte: card-pictures.sh makes the
    // saved page again from the default page, the zip's Data/ and the still
    // picture the maker drew.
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

  await t.test('the zip\'s .exe, started from another folder under Wine, shows the card', () => {
    const shot = path.join(scratch, 'wine.png');
    execFileSync(required('CARD_E2E_TOOL'),
                 ['screenshot', shot, '--build', 'windows', '--size', '800x600', '--after', '4', '--scale', '1', '--beside'],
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
