// node maker-clip.js MAKER CARD_RENDER DATA_FOLDER: the maker's video in
// headless Chromium (SwiftShader's WebGL, the browser's H.264 encoder): a
// 10 s upright clip (1080x1920) made as "Save as video" makes it, without
// throttling and with the CPU throttled 4x (DevTools' throttling, as a
// mid-range phone), beside the drawing alone (every frame drawn, taken and
// finished, nothing encoded); the same clip with the card's sound (the
// bursts and the tune, in the codec this browser gives it: AAC, or Opus
// where it encodes no AAC); the clip's size with and without sound, that of
// 30 s ones with sound, and the PSNR of frames 1, 150 and 300 against
// card-render's frames of the same card (DATA_FOLDER holds the maker's
// default pictures). A measurement, not a test.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync, execFileSync } = require('node:child_process');
const b = require(path.join(__dirname, '../../tests/web/browser.js'));

async function makeClip(page, { width, height, seconds, drawOnly, sound }) {
  return page.evaluate(async (asked) => {
    const parts = window.CardMakerParts;
    const track = await CardClip.soundTrack(asked.sound);
    const clip = await CardClip.make({
      pageText: parts.page, mediabunny: () => parts.carried('card-mediabunny'), pictures: parts.cardPictures(),
      width: asked.width, height: asked.height, seconds: asked.seconds, drawOnly: asked.drawOnly,
      sound: asked.sound, soundCodec: track.codec, progress: () => {}, cancelled: () => false,
    });
    let base64 = null;
    if (clip.blob) {
      const bytes = new Uint8Array(await clip.blob.arrayBuffer());
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      base64 = btoa(binary);
    }
    return { totalMs: clip.totalMs, drawingMs: clip.drawingMs, base64, codec: track.codec };
  }, { width, height, seconds, drawOnly: !!drawOnly, sound: sound || 'none' });
}

function psnr(clip, frame, png) {
  const run = spawnSync('ffmpeg', ['-v', 'info', '-nostats', '-i', clip, '-i', png, '-filter_complex',
    `[0:v]select=eq(n\\,${frame - 1})[a];[1:v]scale=out_color_matrix=bt709:out_range=tv:flags=accurate_rnd,` +
    'format=yuv420p[b];[a][b]psnr', '-f', 'null', '-'], { encoding: 'utf8' });
  const found = / y:([0-9.]+) .* average:([0-9.]+)/.exec(run.stderr);
  return found ? `${found[2]} dB (Y ${found[1]})` : 'none';
}

async function main() {
  const [maker, cardRender, data] = process.argv.slice(2);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'maker-clip-'));
  const browser = await b.launch();
  try {
    const page = await b.openPage(browser, b.fileUrl(maker), { width: 390, height: 844 });
    const cdp = await page.createCDPSession();
    const upright = { width: 1080, height: 1920, seconds: 10 };
    const row = (what, value) => console.log(`${what.padEnd(52)} ${value}`);
    for (const rate of [1, 4]) {
      await cdp.send('Emulation.setCPUThrottlingRate', { rate });
      const drawn = await makeClip(page, { ...upright, drawOnly: true });
      const made = await makeClip(page, upright);
      const label = rate === 1 ? 'unthrottled' : `CPU throttled ${rate}x`;
      row(`10 s upright clip, ${label}`, `${(made.totalMs / 1000).toFixed(1)} s`);
      row(`  the drawing alone (frames drawn, taken, finished)`, `${(drawn.totalMs / 1000).toFixed(1)} s`);
      row(`  the rest: encoding and muxing beyond the drawing`,
          `${((made.totalMs - drawn.totalMs) / 1000).toFixed(1)} s`);
      if (rate === 1) {
        const clip = path.join(scratch, 'upright.mp4');
        fs.writeFileSync(clip, Buffer.from(made.base64, 'base64'));
        row('10 s upright clip, size', `${fs.statSync(clip).size} bytes (at most 8388608)`);
        const frames = path.join(scratch, 'frames');
        execFileSync(cardRender, ['--data', data, '--size', '1080x1920', '--fps', '30', '--frames', '1,150,300',
                                  '--out', frames, '--quiet']);
        for (const frame of [1, 150, 300])
          row(`  frame ${frame} against card-render's, PSNR`,
              psnr(clip, frame, path.join(frames, `frame-${String(frame).padStart(6, '0')}.png`)));
        const heard = await makeClip(page, { ...upright, sound: 'tune' });
        row(`10 s upright clip with the tune (${heard.codec || 'no sound'}), unthrottled`,
            `${(heard.totalMs / 1000).toFixed(1)} s`);
        row('10 s upright clip with the tune, size',
            `${Buffer.from(heard.base64, 'base64').length} bytes (at most 8388608)`);
      }
    }
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    for (const [name, size] of [['30 s upright', { width: 1080, height: 1920 }], ['30 s wide', { width: 1920, height: 1080 }]]) {
      const made = await makeClip(page, { ...size, seconds: 30, sound: 'tune' });
      row(`${name} clip with the tune, size`, `${Buffer.from(made.base64, 'base64').length} bytes (at most 16777216)`);
    }
  } finally {
    await browser.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
