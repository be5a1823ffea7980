// What the page tests share: headless Chromium with SwiftShader's WebGL,
// pages of the card opened from file:// or a local HTTP server, screenshots
// decoded to RGBA, and the pictures the test build reads back.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { PNG } = require('pngjs');
const { spawnSync } = require('node:child_process');
const puppeteer = require('puppeteer-core');

const ChromiumFlags = [
  '--headless=new', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--no-sandbox', '--no-first-run', '--no-default-browser-check', '--disable-gpu-vsync',
  '--autoplay-policy=no-user-gesture-required',
];

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} must be set (ctest sets it)`);
  return value;
}

async function launch(extraFlags = []) {
  return puppeteer.launch({
    executablePath: process.env.CARD_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ChromiumFlags.concat(extraFlags),
    ignoreDefaultArgs: ['--headless'],
    protocolTimeout: 120000,
  });
}

// A page of the browser with its errors collected, at a size in CSS pixels.
// `before(beforeArg)` runs in the page before any of its own scripts;
// `prepare(page)` (emulation, say) before the page is loaded.
async function openPage(browser, url, { width = 320, height = 200, scale = 1, before, beforeArg, prepare } = {}) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(String(error.message || error)));
  page.on('console', (message) => {
    if (message.type() === 'error') page.errors.push(message.text());
  });
  await page.setViewport({ width, height, deviceScaleFactor: scale });
  if (before) await page.evaluateOnNewDocument(before, beforeArg);
  if (prepare) await prepare(page);
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

function fileUrl(file) {
  return 'file://' + path.resolve(file);
}

// Waits until `predicate` (run in the page) is true; a generous bound, since
// SwiftShader on a loaded machine is slow.
async function waitInPage(page, predicate, arg, timeout = 60000) {
  await page.waitForFunction(predicate, { timeout, polling: 50 }, arg);
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// { width, height, data } with data RGBA, rows top first.
function decodePng(buffer) {
  const png = PNG.sync.read(Buffer.from(buffer));
  return { width: png.width, height: png.height, data: png.data };
}

async function screenshot(page) {
  return decodePng(await page.screenshot({ type: 'png' }));
}

// A picture the test build read back (rows bottom first) turned top first.
function testPicture(kept) {
  const bytes = Buffer.from(kept.rgba, 'base64');
  const row = kept.width * 4;
  const data = Buffer.alloc(bytes.length);
  for (let y = 0; y < kept.height; ++y)
    bytes.copy(data, (kept.height - 1 - y) * row, y * row, (y + 1) * row);
  return { width: kept.width, height: kept.height, data };
}

function readPng(file) {
  return decodePng(fs.readFileSync(file));
}

// The pixels of `a` whose red, green or blue is off by more than `channel`
// from `b` (both RGBA or RGB-in-RGBA of the same size).
function pixelsOver(a, b, channel) {
  if (a.width !== b.width || a.height !== b.height)
    throw new Error(`sizes differ: ${a.width}x${a.height} and ${b.width}x${b.height}`);
  let over = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    const worst = Math.max(Math.abs(a.data[i] - b.data[i]), Math.abs(a.data[i + 1] - b.data[i + 1]),
                           Math.abs(a.data[i + 2] - b.data[i + 2]));
    if (worst > channel) ++over;
  }
  return over;
}

// What a person sees: the share of dark blue background, the saturated
// pixels per sixth of the colour wheel (the star glows), and the white ones
// (the sprites are white snowflakes).
function describePicture(picture) {
  let background = 0;
  let white = 0;
  const hues = [0, 0, 0, 0, 0, 0];
  for (let i = 0; i < picture.data.length; i += 4) {
    const r = picture.data[i];
    const g = picture.data[i + 1];
    const bl = picture.data[i + 2];
    const max = Math.max(r, g, bl);
    const min = Math.min(r, g, bl);
    if (r <= 12 && g <= 12 && Math.abs(bl - 51) <= 12) ++background;
    if (min > 200) ++white;
    if (max - min > 60 && max > 120) {
      let hue;
      if (max === r) hue = ((g - bl) / (max - min) + 6) % 6;
      else if (max === g) hue = (bl - r) / (max - min) + 2;
      else hue = (r - g) / (max - min) + 4;
      ++hues[Math.floor(hue) % 6];
    }
  }
  const pixels = picture.width * picture.height;
  return { backgroundShare: background / pixels, whiteShare: white / pixels, hues };
}

// A static server for one folder on 127.0.0.1, with every request recorded.
async function serve(folder) {
  const requests = [];
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    requests.push(name);
    const file = path.join(folder, path.normalize(name));
    if (!file.startsWith(folder + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: (name) => `http://127.0.0.1:${server.address().port}/${name}`,
    requests,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}

function scratchFolder() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'card-web-'));
}

// A frame the test build read back, once it has drawn it.
async function keptFrame(page, frame) {
  await waitInPage(page, (f) => window.cardTestPictures && window.cardTestPictures[f], frame);
  return testPicture(await page.evaluate((f) => window.cardTestPictures[f], frame));
}

// Waits until the card plays: its program has made its window on the canvas,
// listens to the page's keys and has hidden the cursor. The canvas is in the
// page from the start, while the program is still being compiled; a key
// pressed before its window exists goes nowhere (as before a desktop
// program's window exists), and its drawing buffer is not yet sized.
function cardPlays(page) {
  return waitInPage(page, () => {
    const canvas = document.querySelector('canvas.card');
    return canvas !== null && getComputedStyle(canvas).cursor === 'none';
  });
}

// The POSIX cksum of a text ("CRC length"), by coreutils' cksum.
function cksumOf(text) {
  const result = spawnSync('cksum', [], { input: text, encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`cksum: ${result.stderr}`);
  return result.stdout.trim().split(/\s+/).join(' ');
}

// A picture as the page carries it: deflated as card-pictures.sh deflates
// it (zlib, level 9, memLevel 9, raw) and in base64.
function deflatedText(bytes) {
  return zlib.deflateRawSync(bytes, { level: 9, memLevel: 9 }).toString('base64');
}

// The pictures a page of the card carries, unpacked, by name in its order.
function pagePictures(html) {
  const found = new Map();
  for (const m of html.matchAll(/<script type="application\/octet-stream" class="card-picture" data-name="([^"]+)" data-size="(\d+)" data-cksum="[^"]*">([^<]*)<\/script>/g)) {
    const bytes = zlib.inflateRawSync(Buffer.from(m[3], 'base64'));
    if (bytes.length !== Number(m[2])) throw new Error(`${m[1]} unpacks to ${bytes.length} bytes, not ${m[2]}`);
    found.set(m[1], bytes);
  }
  return found;
}

// A page made of `source` with some pictures replaced (bytes, deflated,
// with the size and the check the page carries for them; or `text`, put in
// as it is with its check) or taken out (null), written to a scratch folder;
// returns its path.
function pageWithPictures(source, replaced) {
  let html = fs.readFileSync(source, 'utf8');
  for (const [name, bytes] of Object.entries(replaced)) {
    const element = new RegExp(`<script[^>]*data-name="${name.replace('.', '\\.')}"[^>]*>[^<]*</script>\\n?`);
    if (!element.test(html)) throw new Error(`${source} carries no ${name}`);
    if (bytes === null) {
      html = html.replace(element, '');
      continue;
    }
    const { text, size } = Buffer.isBuffer(bytes) ? { text: deflatedText(bytes), size: bytes.length } : bytes;
    html = html.replace(element, (m) => m.replace(/data-size="[^"]*" data-cksum="[^"]*">[^<]*</,
                                                  `data-size="${size}" data-cksum="${cksumOf(text)}">${text}<`));
  }
  const file = path.join(scratchFolder(), 'card.html');
  fs.writeFileSync(file, html);
  return file;
}

// A square picture file of the card: width, height, then the texels.
function pictureFile(side, channels, texel) {
  const bytes = Buffer.alloc(4 + side * side * channels);
  bytes.writeUInt16LE(side, 0);
  bytes.writeUInt16LE(side, 2);
  for (let y = 0; y < side; ++y)
    for (let x = 0; x < side; ++x) {
      const value = texel(x, y);
      for (let c = 0; c < channels; ++c) bytes[4 + (y * side + x) * channels + c] = value[c];
    }
  return bytes;
}

// The size of an element's box in CSS pixels, to hold a finger's tap to.
function boxSize(page, selector) {
  return page.$eval(selector, (e) => {
    const box = e.getBoundingClientRect();
    return { width: Math.round(box.width), height: Math.round(box.height) };
  });
}
const Tap = 44;

// Pixels brighter than the dark blue background.
function litPixels(picture) {
  let lit = 0;
  for (let i = 0; i < picture.data.length; i += 4)
    if (Math.max(picture.data[i], picture.data[i + 1], picture.data[i + 2] - 51) > 40) ++lit;
  return lit;
}

// The golden pictures come from Mesa's llvmpipe; SwiftShader filters the
// mipmapped textures and rounds the blending a little differently, so a
// channel may be off by up to 8 here (the desktop's tolerance is 2), and at
// most 0.5% of the pixels may be off by more, as on the desktop.
const ChannelTolerance = 8;
const DifferentShareAllowed = 0.005;

// A golden picture of the folder, by frame number.
function goldenPicture(folder, frame) {
  return readPng(path.join(folder, `frame-${String(frame).padStart(6, '0')}.png`));
}

// Whether a picture of the page matches a golden one within the tolerance.
function withinTolerance(a, g) {
  return pixelsOver(a, g, ChannelTolerance) <= DifferentShareAllowed * a.width * a.height;
}

// Run in a page before its scripts: every AudioContext made and every
// buffer started, with its length, its loudest sample (and its loudest of the
// first half millisecond), when it is to play and
// whether the page was hidden when it was given.
function listenToWebAudio() {
  const heard = { contexts: [], given: [] };
  window.heard = heard;
  const RealContext = window.AudioContext;
  window.AudioContext = function AudioContext(...options) {
    const context = new RealContext(...options);
    heard.contexts.push(context);
    return context;
  };
  window.AudioContext.prototype = RealContext.prototype;
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (when, ...rest) {
    let peak = 0;
    let head = 0;
    for (let channel = 0; channel < this.buffer.numberOfChannels; ++channel)
      this.buffer.getChannelData(channel).forEach((sample, i) => {
        peak = Math.max(peak, Math.abs(sample));
        if (i < 24) head = Math.max(head, Math.abs(sample));
      });
    heard.given.push({ when, frames: this.buffer.length, peak, head, rate: this.buffer.sampleRate,
                       now: this.context.currentTime, wall: performance.now(), hidden: document.hidden });
    return start.call(this, when, ...rest);
  };
}

module.exports = {
  required, launch, openPage, fileUrl, waitInPage, sleep, screenshot, testPicture, readPng, pixelsOver, describePicture,
  serve, scratchFolder, ChannelTolerance, goldenPicture, withinTolerance, keptFrame, cardPlays, cksumOf, pageWithPictures, pictureFile, litPixels,
  deflatedText, pagePictures, boxSize, Tap, listenToWebAudio,
};
