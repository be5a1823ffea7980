// node page-fps.js TEST_PAGE WIDTHxHEIGHT [SECONDS]: the card's frames per
// second in headless Chromium with SwiftShader's WebGL, at that many device
// pixels, with the browser's frame-rate limit off (as the desktop card runs
// without waiting for the vertical blank). The page is the test build, whose
// frame hook here only counts frames. A measurement, not a test.
'use strict';
const path = require('node:path');
const b = require(path.join(__dirname, '../../tests/web/browser.js'));

async function main() {
  const [page, size, seconds = '10'] = process.argv.slice(2);
  const [width, height] = size.split('x').map(Number);
  const browser = await b.launch(['--disable-frame-rate-limit', '--disable-gpu-vsync']);
  try {
    const tab = await b.openPage(browser, b.fileUrl(page), {
      width, height,
      before: () => {
        window.cardFramesDrawn = 0;
        window.cardTestFrames = { indexOf: () => { ++window.cardFramesDrawn; return -1; } };
      },
    });
    await b.sleep(2000); // start-up and the first frames
    const start = await tab.evaluate(() => [window.cardFramesDrawn, performance.now()]);
    await b.sleep(Number(seconds) * 1000);
    const end = await tab.evaluate(() => [window.cardFramesDrawn, performance.now()]);
    const fps = (end[0] - start[0]) / ((end[1] - start[1]) / 1000);
    console.log(`browser (Chromium, SwiftShader) ${width}x${height}: ${fps.toFixed(1)} frames/s`);
  } finally {
    await browser.close();
  }
}
main().catch((error) => {
  console.error(error);
  process.exit(1);
});
