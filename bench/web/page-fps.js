// node page-fps.js TEST_PAGE WIDTHxHEIGHT [SECONDS] [FROM]: the card's
// frames per second in headless Chromium with SwiftShader's WebGL, at that
// many device pixels, with the browser's frame-rate limit off (as the
// desktop card runs without waiting for the vertical blank), over SECONDS
// of the card starting FROM seconds (2) after its first frame. The page is
// the test build, whose frame hook here only counts frames and notes when
// the first came. A measurement, not a test.
'use strict';
const path = require('node:path');
const b = require(path.join(__dirname, '../../tests/web/browser.js'));

async function main() {
  const [page, size, seconds = '10', from = '2'] = process.argv.slice(2);
  const [width, height] = size.split('x').map(Number);
  const browser = await b.launch(['--disable-frame-rate-limit', '--disable-gpu-vsync']);
  try {
    const tab = await b.openPage(browser, b.fileUrl(page), {
      width, height,
      before: () => {
        window.cardFramesDrawn = 0;
        window.cardTestFrames = {
          indexOf: () => {
            if (++window.cardFramesDrawn === 1) window.cardFirstFrameAt = performance.now();
            return -1;
          },
        };
      },
    });
    // The same stretch of the card as the native figure: from FROM seconds
    // after the first frame.
    const wait = await tab.evaluate((fromMs) => new Promise((resolve) => {
      const check = () => {
        if (window.cardFramesDrawn > 0) resolve(Math.max(0, window.cardFirstFrameAt + fromMs - performance.now()));
        else setTimeout(check, 10);
      };
      check();
    }), Number(from) * 1000);
    await b.sleep(wait);
    const start = await tab.evaluate(() => [window.cardFramesDrawn, performance.now()]);
    await b.sleep(Number(seconds) * 1000);
    const end = await tab.evaluate(() => [window.cardFramesDrawn, performance.now()]);
    const fps = (end[0] - start[0]) / ((end[1] - start[1]) / 1000);
    console.log(`browser (Chromium, SwiftShader) ${width}x${height}: ${fps.toFixed(1)} frames/s from ${from} s to ${Number(from) + Number(seconds)} s`);
  } finally {
    await browser.close();
  }
}
main().catch((error) => {
  console.error(error);
  process.exit(1);
});
