// A smoke test of the shipped page in Debian's Firefox ESR, driven over
// WebDriver BiDi. Headless Firefox here has no WebGL (the page then shows its
// OpenGL error, as it should), so this runs Firefox on the private X server
// that ctest starts (xvfb-run), where Mesa gives it WebGL.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const puppeteer = require('puppeteer-core');
const b = require('./browser.js');

const ShippedPage = b.required('CARD_PAGE');

test('Firefox plays the shipped page from file://: glows and sprites on dark blue, moving', async () => {
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: process.env.CARD_FIREFOX || '/usr/bin/firefox-esr',
    headless: false,
  });
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error.message || error)));
    await page.setViewport({ width: 640, height: 360 });
    await page.goto(b.fileUrl(ShippedPage), { waitUntil: 'load' });
    await b.sleep(1500);
    const first = await b.screenshot(page);
    await b.sleep(500);
    const second = await b.screenshot(page);
    assert.equal(await page.evaluate(() => document.getElementById('message-box').open), false,
                 'no error box (has this Firefox WebGL?)');
    let background = 0;
    let white = 0;
    for (let i = 0; i < first.data.length; i += 4) {
      const [r, g, bl] = [first.data[i], first.data[i + 1], first.data[i + 2]];
      if (r <= 12 && g <= 12 && Math.abs(bl - 51) <= 12) ++background;
      if (Math.min(r, g, bl) > 200) ++white;
    }
    const pixels = first.width * first.height;
    assert.ok(background > 0.5 * pixels, `mostly dark blue (${background} of ${pixels})`);
    assert.ok(white > 0.001 * pixels, `white sprites (${white} pixels)`);
    assert.ok(b.pixelsOver(first, second, 8) > 0.01 * pixels, 'the picture moves');
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});
