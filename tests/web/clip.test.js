// The maker's video in headless Chromium: "Save as video" with a photo and a
// greeting writes an MP4 that ffprobe reads as H.264 High, yuv420p, at the
// size, rate and length asked for, whose frames are card-render's frames of
// the same card; with sound chosen, its audio is the card's own, as long as
// the picture, a bang on every burst's frame, and without AudioEncoder the
// sender is told in one line that the video has none; Cancel keeps no file
// and the preview plays on; a browser without WebCodecs' encoder is told so
// in one line. Nothing is fetched.
// The clips are a second long (the full 10 s one is scripts/bench's). The
// saved page, with scripts off, shows the still picture of its card and the
// line that says to open it in a browser; with scripts on, never.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { launch, fileUrl, sleep, scratchFolder, required, readPng } = require('./browser.js');

const maker = required('CARD_MAKER');
const cardRender = required('CARD_RENDER');
const Greeting = 'Happy New Year!\nAnna';
const CannotLine = 'This browser cannot make a video: save the card instead, it plays in any web browser.';
const StillLine = 'Open this file in a web browser to see the card play.';
const SavedLine = 'Saved newyear-card.mp4: it plays in any messenger and on any phone.';
const OpusLine = 'The video\'s sound is Opus, which some phones may not play.';
const NoSoundLine = 'This browser cannot encode sound: the video has none.';
const SampleRate = 48000;
const FrameSamples = SampleRate / 30;

// A maker page at a phone's size with its downloads in `downloads`, every
// request it makes in page.requests; `clip` is the test's clip size, set
// before the maker's scripts run, and `before` runs there too.
async function openMaker(browser, downloads, clip, before) {
  const page = await browser.newPage();
  page.requests = [];
  page.errors = [];
  page.on('request', (request) => page.requests.push(request.url()));
  page.on('pageerror', (error) => page.errors.push(String(error.message || error)));
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await page.evaluateOnNewDocument((asked) => { window.cardClipTest = asked; }, clip);
  if (before) await page.evaluateOnNewDocument(before);
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.goto(fileUrl(maker), { waitUntil: 'load' });
  return page;
}

function status(page) {
  return page.$eval('#status', (element) => element.textContent);
}

async function waitForStatus(page, pattern, timeout = 180000) {
  await page.waitForFunction((source) => new RegExp(source).test(document.getElementById('status').textContent),
                             { timeout, polling: 100 }, pattern.source);
}

// A photo the person picks: a PNG drawn in the page, warm on the left half.
async function photo(page, file) {
  const base64 = await page.evaluate(() => {
    const canvas = document.createElement('canvas');
    canvas.width = 64;
    canvas.height = 48;
    const context = canvas.getContext('2d');
    context.fillStyle = 'rgb(40, 160, 90)';
    context.fillRect(0, 0, 64, 48);
    context.fillStyle = 'rgb(240, 120, 30)';
    context.fillRect(0, 0, 32, 48);
    return canvas.toDataURL('image/png').split(',')[1];
  });
  fs.writeFileSync(file, Buffer.from(base64, 'base64'));
}

// The pictures of the card the maker makes now, written into `folder` as
// card-render reads them.
async function writeCardPictures(page, folder) {
  const pictures = await page.evaluate(() => {
    const out = [];
    for (const [name, bytes] of window.CardMakerParts.cardPictures()) {
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      out.push([name, btoa(binary)]);
    }
    return out;
  });
  fs.mkdirSync(folder, { recursive: true });
  for (const [name, base64] of pictures) fs.writeFileSync(path.join(folder, name), Buffer.from(base64, 'base64'));
  return pictures.map(([name]) => name);
}

function probe(file) {
  const json = execFileSync('ffprobe', ['-v', 'error', '-count_frames', '-show_entries',
                                        'stream=codec_type,codec_name,profile,pix_fmt,width,height,r_frame_rate,nb_read_frames,' +
                                        'sample_rate,channels',
                                        '-of', 'json', file], { encoding: 'utf8' });
  return JSON.parse(json).streams;
}

// A clip's sound decoded by ffmpeg: the left and right samples.
function decodedSound(file) {
  const raw = execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-map', '0:a', '-f', 'f32le', '-ac', '2',
                                      '-ar', String(SampleRate), '-'], { maxBuffer: 64 * 1024 * 1024 });
  const samples = new Float32Array(raw.buffer, raw.byteOffset, raw.length / 4);
  return { frames: samples.length / 2, samples };
}

// The frames (from 0) on which a bang starts: a frame's stretch of the
// decoded samples far louder than the one before it.
function onsets({ samples }) {
  const energy = [];
  for (let at = 0; at + 2 * FrameSamples <= samples.length; at += 2 * FrameSamples) {
    let sum = 0;
    for (let i = at; i < at + 2 * FrameSamples; ++i) sum += samples[i] * samples[i];
    energy.push(sum);
  }
  const loudest = Math.max(...energy);
  return energy.map((e, f) => (f > 0 && e > 0.2 * loudest && e > 4 * energy[f - 1] ? f : -1)).filter((f) => f >= 0);
}

async function chooseSound(page, choice) {
  await page.click(`input[name="sound"][value="${choice}"]`);
  await page.waitForFunction((asked) => window.CardMakerParts.sound() === asked, {}, choice);
}

// PSNR in dB (the average over Y, U and V) of the clip's frame `frame`
// (from 1) against a PNG, the PNG taken into the clip's own format (BT.709,
// limited range, 4:2:0) as an encoder takes it.
function psnrOf(clip, frame, png) {
  const run = spawnSync('ffmpeg', [
    '-v', 'info', '-nostats', '-i', clip, '-i', png, '-filter_complex',
    `[0:v]select=eq(n\\,${frame - 1})[a];[1:v]scale=out_color_matrix=bt709:out_range=tv:flags=accurate_rnd,` +
    'format=yuv420p[b];[a][b]psnr', '-f', 'null', '-'], { encoding: 'utf8' });
  const found = / average:([0-9.]+|inf)/.exec(run.stderr);
  if (run.status !== 0 || !found) throw new Error(`ffmpeg gave no PSNR: ${run.stderr.slice(-400)}`);
  return found[1] === 'inf' ? Infinity : Number(found[1]);
}

// The greeting's warm white letters in a screenshot.
function warmWhitePixels(picture) {
  let letters = 0;
  for (let i = 0; i < picture.data.length; i += 4) {
    const [r, g, b] = picture.data.subarray(i, i + 3);
    if (r > 230 && g > 215 && b > 170 && r - b > 15) ++letters;
  }
  return letters;
}

// What a page shows with scripts off: the names of its accessibility tree
// and a screenshot.
async function withScriptsOff(browser, file, shot) {
  const page = await browser.newPage();
  await page.setJavaScriptEnabled(false);
  await page.setViewport({ width: 390, height: 700 });
  await page.goto(fileUrl(file), { waitUntil: 'load' });
  await page.screenshot({ path: shot });
  const cdp = await page.createCDPSession();
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  await page.close();
  return { named: nodes.filter((n) => n.name && n.name.value).map((n) => `${n.role.value}: ${n.name.value}`),
           picture: readPng(shot) };
}

function fileNames(folder) {
  return fs.readdirSync(folder).filter((name) => !name.startsWith('.'));
}

// A browser of the test's own with a folder its downloads go to, both
// given back when the test ends (CARD_KEEP_SCRATCH keeps the folder).
async function freshBrowser(t) {
  const scratch = scratchFolder();
  const downloads = path.join(scratch, 'downloads');
  fs.mkdirSync(downloads);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    if (!process.env.CARD_KEEP_SCRATCH) fs.rmSync(scratch, { recursive: true, force: true });
  });
  return { scratch, downloads, browser };
}

test('"Save as video" with a photo and a greeting writes the card\'s own frames as H.264 High', async (t) => {
  const { scratch, downloads, browser } = await freshBrowser(t);
  const page = await openMaker(browser, downloads, { width: 1080, height: 1920, seconds: 1 });
  const picked = path.join(scratch, 'photo.png');
  await photo(page, picked);
  await (await page.$('#photo')).uploadFile(picked);
  await page.type('#greeting', Greeting);
  await page.$eval('#greeting', (field) => field.dispatchEvent(new Event('change')));
  await page.waitForFunction(() => window.CardMakerParts.cardPictures().has('Greeting.texa') &&
                                   window.CardMakerParts.cardPictures().get('Pumaro.texa').length === 4 + 128 * 128 * 4,
                             { timeout: 30000 });
  const folder = path.join(scratch, 'Data');
  const names = await writeCardPictures(page, folder);
  assert.ok(names.includes('Greeting.texa'), `the card has its greeting: ${names}`);

  await page.click('#save-video');
  await waitForStatus(page, /^Saved newyear-card\.mp4|could not/);
  assert.match(await status(page), /^Saved newyear-card\.mp4/);
  await sleep(1000);
  assert.deepEqual(fileNames(downloads), ['newyear-card.mp4']);
  const clip = path.join(downloads, 'newyear-card.mp4');

  await t.test('ffprobe reads H.264 High, yuv420p, 1080 x 1920, 30 frames a second, 30 frames, no sound chosen: none', () => {
    const streams = probe(clip);
    assert.equal(streams.length, 1, JSON.stringify(streams));
    const [video] = streams;
    assert.deepEqual(
      [video.codec_type, video.codec_name, video.profile, video.pix_fmt, video.width, video.height, video.r_frame_rate,
       video.nb_read_frames],
      ['video', 'h264', 'High', 'yuv420p', 1080, 1920, '30/1', '30']);
    // A 10 s clip may take 8 MB: one second of it, its first key frame
    // included, stays within a tenth and a half.
    const size = fs.statSync(clip).size;
    assert.ok(size < 1.5 * 8 * 1024 * 1024 / 10, `one second is ${size} bytes`);
  });

  await t.test('its frames are card-render\'s frames of the same card (PSNR of 40 dB at least)', () => {
    const frames = path.join(scratch, 'frames');
    execFileSync(cardRender, ['--data', folder, '--size', '1080x1920', '--fps', '30', '--frames', '1,15,30',
                              '--out', frames, '--quiet']);
    for (const frame of [1, 15, 30]) {
      const db = psnrOf(clip, frame, path.join(frames, `frame-${String(frame).padStart(6, '0')}.png`));
      assert.ok(db >= 40, `frame ${frame}: ${db} dB`);
    }
  });

  await t.test('the saved page shows its still picture with the greeting where scripts do not run', async () => {
    await page.click('#save-page');
    await waitForStatus(page, /^Saved newyear-card\.html/);
    await sleep(1000);
    const saved = path.join(downloads, 'newyear-card.html');
    const html = fs.readFileSync(saved, 'utf8');
    const still = /<noscript><div id="still"><img src="data:image\/jpeg;base64,([^"]+)" alt="A New Year card">/.exec(html);
    assert.ok(still, 'the page carries a still picture');
    assert.ok(still[1].length < 60 * 1024, `the still adds ${still[1].length} bytes`);
    const off = await withScriptsOff(browser, saved, path.join(scratch, 'off.png'));
    assert.ok(off.named.includes('image: A New Year card'), JSON.stringify(off.named));
    assert.ok(off.named.includes(`StaticText: ${StillLine}`), JSON.stringify(off.named));
    const letters = warmWhitePixels(off.picture);
    assert.ok(letters > 100, `the greeting shows in the still: ${letters} warm white pixels`);

    // With scripts on, the still is never laid out: from the first frame
    // the browser paints, there is no element of it.
    const on = await browser.newPage();
    await on.evaluateOnNewDocument(() => {
      window.stillSeen = [];
      const look = () => {
        window.stillSeen.push(!!document.getElementById('still') || document.body?.innerText.includes('Open this file'));
        if (window.stillSeen.length < 30) requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
    await on.goto(fileUrl(saved), { waitUntil: 'load' });
    await on.waitForFunction(() => window.stillSeen.length >= 30 && !!document.querySelector('canvas.card'));
    assert.deepEqual(await on.evaluate(() => [...new Set(window.stillSeen)]), [false]);
    await on.close();
  });

  await t.test('nothing was fetched, and the card made for the clip is gone', async () => {
    const fetched = page.requests.filter((url) => url !== fileUrl(maker) && !/^(blob|data):/.test(url));
    assert.deepEqual(fetched, []);
    assert.equal(await page.$$eval('body > canvas', (canvases) => canvases.length), 0);
    assert.deepEqual(page.errors, []);
  });
});

test('with the bursts chosen, the video carries the card\'s own sound as Opus, a bang on each burst\'s frame', async (t) => {
  const { scratch, downloads, browser } = await freshBrowser(t);
  const seconds = 2.5;
  const page = await openMaker(browser, downloads, { width: 320, height: 180, seconds });
  await chooseSound(page, 'bursts');
  await page.click('#save-video');
  await waitForStatus(page, /^Saved newyear-card\.mp4|could not/);
  // This browser encodes no AAC but encodes Opus and plays it in an MP4.
  assert.equal(await status(page), `${SavedLine} ${OpusLine}`);
  await sleep(1000);
  assert.deepEqual(fileNames(downloads), ['newyear-card.mp4']);
  const clip = path.join(downloads, 'newyear-card.mp4');
  const frames = seconds * 30;

  const streams = probe(clip);
  assert.deepEqual(streams.map((s) => [s.codec_type, s.codec_name]), [['video', 'h264'], ['audio', 'opus']]);
  assert.equal(streams[0].nb_read_frames, String(frames));
  assert.deepEqual([streams[1].sample_rate, streams[1].channels], [String(SampleRate), 2]);
  const sound = decodedSound(clip);
  assert.ok(Math.abs(sound.frames - frames * FrameSamples) <= FrameSamples,
            `${sound.frames} samples for a picture of ${frames * FrameSamples}`);

  // The bangs on the frames card-render's clip of the same card has them
  // (its sound, AAC, is the card's own samples), every 0.8 s.
  const folder = path.join(scratch, 'Data');
  await writeCardPictures(page, folder);
  fs.writeFileSync(path.join(folder, 'Sound.txt'), 'bursts\n');
  const rendered = path.join(scratch, 'card-render.mp4');
  execFileSync(cardRender, ['--data', folder, '--size', '64x36', '--fps', '30', '--seconds', String(seconds),
                            '--video', rendered, '--quiet']);
  const bangs = onsets(sound);
  assert.deepEqual(bangs, onsets(decodedSound(rendered)));
  assert.ok(bangs.length >= 2, `bangs on frames ${bangs}`);
  for (let i = 1; i < bangs.length; ++i)
    assert.ok(Math.abs(bangs[i] - bangs[i - 1] - 24) <= 1, `bangs 0.8 s apart: on frames ${bangs}`);
  assert.deepEqual(page.errors, []);
});

test('without AudioEncoder the video is saved without sound, and the maker says so in one line', async (t) => {
  const { downloads, browser } = await freshBrowser(t);
  const page = await openMaker(browser, downloads, { width: 320, height: 180, seconds: 1 },
                               () => { delete window.AudioEncoder; });
  await chooseSound(page, 'tune');
  await page.click('#save-video');
  await waitForStatus(page, /^Saved newyear-card\.mp4|could not/);
  assert.equal(await status(page), `${SavedLine} ${NoSoundLine}`);
  await sleep(1000);
  const streams = probe(path.join(downloads, 'newyear-card.mp4'));
  assert.deepEqual(streams.map((s) => [s.codec_type, s.codec_name, s.nb_read_frames]), [['video', 'h264', '30']]);
  assert.deepEqual(page.errors, []);
});

test('the built page, with scripts off, shows the still of the default card and the line', async (t) => {
  const scratch = scratchFolder();
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  });
  const page = required('CARD_PAGE');
  const bare = page.replace(/\.html$/, '-page.html');
  const grown = fs.statSync(page).size - fs.statSync(bare).size -
    Buffer.concat(fs.readFileSync(page, 'utf8').match(/<script type="application\/octet-stream" class="card-picture"[^>]*>[^<]*<\/script>\n/g)
      .map((element) => Buffer.from(element))).length;
  assert.ok(grown > 10 * 1024 && grown < 60 * 1024, `the still adds ${grown} bytes`);
  const off = await withScriptsOff(browser, page, path.join(scratch, 'off.png'));
  assert.ok(off.named.includes('image: A New Year card'), JSON.stringify(off.named));
  assert.ok(off.named.includes(`StaticText: ${StillLine}`), JSON.stringify(off.named));
  // The card's lights on the dark blue, the dark blue all round.
  const at = (x, y) => Array.from(off.picture.data.subarray((y * off.picture.width + x) * 4, (y * off.picture.width + x) * 4 + 3));
  assert.deepEqual(at(2, 2), [0, 0, 51]);
  // Above the line, which is at the foot of the view.
  let lit = 0;
  for (let y = 0; y < off.picture.height - 100; ++y)
    for (let x = 0; x < off.picture.width; ++x)
      if (Math.min(...at(x, y)) > 150) ++lit;
  assert.ok(lit > 500, `the still shows the card: ${lit} bright pixels above the line`);
});

test('Cancel keeps no file and the preview plays on', async (t) => {
  const { downloads, browser } = await freshBrowser(t);
  const page = await openMaker(browser, downloads, { width: 640, height: 360, seconds: 30 });
  await page.click('#save-video');
  await page.waitForFunction(() => document.getElementById('video-bar').value >= 10, { timeout: 60000, polling: 20 });
  assert.equal(await page.$eval('#preview', (preview) => getComputedStyle(preview).display), 'none',
               'the preview stands still while the clip is made');
  assert.match(await page.$eval('#video-done', (done) => done.textContent), /^[0-9.]+ of 30\.0 s$/);
  await page.click('#video-cancel');
  await waitForStatus(page, /cancelled/);
  assert.equal(await status(page), 'The video was cancelled.');
  assert.equal(await page.$eval('#video-progress', (progress) => progress.hidden), true);
  await sleep(1500);
  assert.deepEqual(fileNames(downloads), []);
  // The preview is shown again and moves.
  const preview = await page.$('#preview');
  const first = await preview.screenshot();
  await sleep(700);
  const second = await preview.screenshot();
  assert.ok(!first.equals(second), 'the preview plays on');
  assert.deepEqual(page.errors, []);
});

test('"Share as video" of a Wide clip hands the share sheet a 1920 x 1080 MP4, after one more tap when asked', async (t) => {
  const { scratch, downloads, browser } = await freshBrowser(t);
  // A share sheet that, as a phone's does after a long wait, refuses the
  // first share for want of a fresh tap, and then takes the files.
  const page = await openMaker(browser, downloads, { seconds: 1 }, () => {
    navigator.canShare = () => true;
    window.shared = [];
    navigator.share = async ({ files }) => {
      if (window.shared.length === 0) {
        window.shared.push(null);
        throw new DOMException('no fresh tap', 'NotAllowedError');
      }
      const bytes = new Uint8Array(await files[0].arrayBuffer());
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      window.shared.push({ name: files[0].name, type: files[0].type, base64: btoa(binary) });
    };
  });
  assert.equal(await page.$eval('#share-video', (button) => button.hidden), false);
  await page.select('#video-shape', 'wide');
  await page.click('#share-video');
  await waitForStatus(page, /is ready|could not/);
  assert.match(await status(page), /The video is ready: tap .Share the video./);
  assert.equal(await page.$eval('#share-video', (button) => button.textContent), 'Share the video');
  await page.click('#share-video');
  await page.waitForFunction(() => window.shared.length === 2, { timeout: 30000 });
  const shared = await page.evaluate(() => window.shared[1]);
  assert.deepEqual([shared.name, shared.type], ['newyear-card.mp4', 'video/mp4']);
  const clip = path.join(scratch, 'shared.mp4');
  fs.writeFileSync(clip, Buffer.from(shared.base64, 'base64'));
  const [video] = probe(clip);
  assert.deepEqual([video.codec_name, video.profile, video.width, video.height, video.nb_read_frames],
                   ['h264', 'High', 1920, 1080, '30']);
  assert.equal(await page.$eval('#share-video', (button) => button.textContent), 'Share as video');
  assert.deepEqual(fileNames(downloads), []);
  assert.deepEqual(page.errors, []);
});

test('without VideoEncoder the maker says so in one line and saves nothing', async (t) => {
  const { downloads, browser } = await freshBrowser(t);
  const page = await openMaker(browser, downloads, { width: 320, height: 180, seconds: 1 },
                               () => { delete window.VideoEncoder; });
  await page.click('#save-video');
  await waitForStatus(page, /cannot/, 30000);
  assert.equal(await status(page), CannotLine);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'save-page', 'the card page is offered');
  await sleep(1000);
  assert.deepEqual(fileNames(downloads), []);
  assert.deepEqual(page.errors, []);
});
