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
    const seen = b.describePicture(first);
    const pixels = first.width * first.height;
    assert.ok(seen.backgroundShare > 0.5, `mostly dark blue: ${JSON.stringify(seen)}`);
    assert.ok(seen.hues.filter((n) => n >= 30).length >= 3, `glows of several colours: ${JSON.stringify(seen)}`);
    assert.ok(seen.whiteShare > 0.001, `white sprites: ${JSON.stringify(seen)}`);
    assert.ok(b.pixelsOver(first, second, 8) > 0.01 * pixels, 'the picture moves');
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});
