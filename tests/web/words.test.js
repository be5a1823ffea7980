// The page's and the maker's words in each language they speak, in one
// headless Chromium: with the browser's language set, the maker, the card
// in its preview, a card with sound (its hint and its speaker control), a
// damaged page and the zip's README.txt show none of the English words
// (names aside), nothing is too wide for a 320 px phone, and
// Arabic and Hebrew are laid out right to left.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, test } = require('node:test');
const b = require('./browser.js');

const Maker = b.required('CARD_MAKER');
const ShippedPage = b.required('CARD_PAGE');
const Words = JSON.parse(fs.readFileSync(b.required('CARD_WORDS'), 'utf8'));
const BuiltReadme = fs.readFileSync(b.required('CARD_README'), 'utf8');
const Languages = ['ru', 'de', 'fr', 'es', 'pt', 'it', 'pl', 'uk', 'tr', 'zh', 'ja', 'ko', 'ar', 'he'];
const RightToLeft = ['ar', 'he'];

// The English words of a part of the table (of three letters or more) that
// the language's own words do not use too: none of them may be shown.
// Names, which every language writes as they are, are not words here.
const Names = new Set(['windows', 'newyear', 'card', 'html', 'exe', 'esc']);
function englishOnly(part, language) {
  const wordsOf = (texts) => new Set(texts.join(' ').toLowerCase().split(/[^\p{L}]+/u).filter((w) => w.length >= 3));
  const own = wordsOf(Object.values(Words[part][language]));
  return [...wordsOf(Object.values(Words[part].en))].filter((w) => !own.has(w) && !Names.has(w));
}
function englishIn(text, english) {
  const shown = new Set(text.toLowerCase().split(/[^\p{L}]+/u));
  return english.filter((w) => shown.has(w));
}

let browser;
let cutPage;
let soundPage;
before(async () => {
  browser = await b.launch();
  // A page cut among its pictures: it loads, says the card is on its way,
  // then that it is damaged.
  const whole = fs.readFileSync(ShippedPage, 'latin1');
  cutPage = path.join(b.scratchFolder(), 'cut.html');
  fs.writeFileSync(cutPage, whole.slice(0, whole.indexOf('data-name="Star3.tex"')), 'latin1');
  // The card with the tune, its choice put in as card-pictures.sh puts it.
  soundPage = path.join(path.dirname(cutPage), 'sound.html');
  fs.writeFileSync(soundPage, whole.replace('<!-- pictures end -->',
    `<script type="text/plain" id="card-sound" data-cksum="${b.cksumOf('tune')}">tune</script>\n<!-- pictures end -->`),
  'latin1');
});
after(async () => {
  if (browser) await browser.close();
  fs.rmSync(path.dirname(cutPage), { recursive: true, force: true });
});

// The browser's languages, in every frame, before any script of the page.
function speaking(language) {
  return (page) => page.evaluateOnNewDocument((tag) => {
    Object.defineProperty(Navigator.prototype, 'language', { get: () => tag, configurable: true });
    Object.defineProperty(Navigator.prototype, 'languages', { get: () => [tag], configurable: true });
  }, language === 'pt' ? 'pt-BR' : language);
}

for (const language of Languages) {
  test(`${language}: the maker, the card, a damaged page and the zip's README.txt in that language, within 320 px`, async () => {
    const rtl = RightToLeft.includes(language) ? 'rtl' : 'ltr';

    // The maker, with a message shown (a file that is not a picture).
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error.message || error)));
    await page.setViewport({ width: 320, height: 640, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
    await speaking(language)(page);
    await page.goto(b.fileUrl(Maker), { waitUntil: 'load' });
    const letter = path.join(path.dirname(cutPage), `letter-${language}.jpg`);
    fs.writeFileSync(letter, 'not a picture\n');
    await (await page.$('#photo')).uploadFile(letter);
    await b.waitInPage(page, () => document.getElementById('status').textContent !== '');
    await page.click('summary');
    const maker = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      direction: getComputedStyle(document.body).direction,
      text: [document.title, document.body.innerText,
             ...Array.from(document.querySelectorAll('[title], [placeholder]'), (e) => e.title || e.placeholder)].join('\n'),
      wide: document.documentElement.scrollWidth,
      overflowing: Array.from(document.querySelectorAll('button, label, summary, p, h1'))
        .filter((e) => e.offsetParent !== null && e.scrollWidth > e.clientWidth + 1).map((e) => e.id || e.textContent),
      label: (() => {
        const words = document.createRange();
        words.selectNodeContents(document.querySelector('label[for="photo"]'));
        const box = words.getBoundingClientRect();
        return { left: box.left, right: box.right };
      })(),
    }));
    assert.equal(maker.lang, language);
    assert.equal(maker.direction, rtl);
    assert.deepEqual(englishIn(maker.text, englishOnly('maker', language)), [], `English in the maker: ${maker.text}`);
    assert.ok(maker.text.includes(`letter-${language}.jpg`), 'the message names the file');
    assert.ok(maker.wide <= 320, `the maker is ${maker.wide} px wide`);
    assert.deepEqual(maker.overflowing, [], 'nothing overflows its box');
    // A label's words start at the side the language starts at.
    if (rtl === 'rtl') assert.ok(maker.label.right > 300 && maker.label.left > 100, JSON.stringify(maker.label));
    else assert.ok(maker.label.left < 20, JSON.stringify(maker.label));

    // The card in the preview: its hint and controls.
    let card = null;
    const until = Date.now() + 60000;
    while (Date.now() < until) {
      const frame = page.frames().find((f) => f !== page.mainFrame() && f.url().startsWith('blob:'));
      try {
        card = frame && await frame.evaluate(() => ({
          lang: document.documentElement.lang,
          direction: getComputedStyle(document.body).direction,
          hint: document.getElementById('hint').textContent,
          buttons: Array.from(document.querySelectorAll('button.quiet'), (e) => e.textContent),
        }));
        if (card && card.hint) break;
      } catch (error) {
        // The preview was replaced while it was read.
      }
      await b.sleep(200);
    }
    assert.ok(card && card.hint, `the card in the preview shows its hint: ${JSON.stringify(card)}`);
    assert.equal(card.lang, language);
    assert.equal(card.direction, rtl);
    assert.ok([Words.page[language].tap, Words.page[language].key].includes(card.hint), card.hint);
    const cardText = [card.hint, ...card.buttons].join('\n');
    assert.deepEqual(englishIn(cardText, englishOnly('page', language)), [], `English on the card: ${cardText}`);

    // The zip's README.txt, as the maker's own zip reader finds it.
    const readme = await page.evaluate(async () => {
      let saved = null;
      const make = URL.createObjectURL;
      URL.createObjectURL = (blob) => {
        saved = blob;
        return make(blob);
      };
      HTMLAnchorElement.prototype.click = () => {};
      document.getElementById('save-windows').click();
      URL.createObjectURL = make;
      const files = fflate.unzipSync(new Uint8Array(await saved.arrayBuffer()));
      const name = Object.keys(files).find((n) => n.endsWith('/README.txt'));
      return Array.from(files[name]);
    });
    const text = Buffer.from(readme).toString('utf8');
    assert.ok(text.startsWith('\ufeff' + BuiltReadme.split('\r\n')[0] + '\r\n'), 'a byte order mark, then the title line');
    assert.ok(!/[^\r]\n/.test(text) && text.endsWith('\r\n'), 'Windows line ends');
    assert.ok(text.includes(Words.readme[language][1].slice(2)), 'the first heading in the language');
    // Every section the build's README.txt has, the screensaver's with the
    // .scr it is about among them.
    const headings = (readmeText) => readmeText.split('\r\n').filter((line, i, all) => /^-+$/.test(all[i + 1] || ''));
    assert.equal(headings(text).length, headings(BuiltReadme).length, `the sections: ${headings(text)}`);
    assert.ok(text.includes('newyear-card.scr'), 'the screensaver is named');
    // None of the English README's words that the language's own do not
    // use too (French has "photo", German "Computer").
    const own = Words.readme[language].join(' ').toLowerCase();
    const readmeEnglish = [...new Set(BuiltReadme.toLowerCase().split(/[^\p{L}]+/u))]
      .filter((w) => w.length >= 4 && !own.includes(w));
    assert.deepEqual(englishIn(text, readmeEnglish), [], `English in README.txt: ${text}`);
    assert.deepEqual(errors, []);
    await page.close();

    // A card with sound on a phone: the hint, and the speaker control after a tap.
    const sounding = await b.openPage(browser, b.fileUrl(soundPage), {
      prepare: async (p) => {
        await speaking(language)(p);
        await p.emulate({ viewport: { width: 320, height: 568, deviceScaleFactor: 1, isMobile: true, hasTouch: true },
                          userAgent: await browser.userAgent() });
      },
    });
    await b.cardPlays(sounding);
    const hint = await sounding.evaluate(() => document.getElementById('hint').textContent);
    await sounding.touchscreen.tap(160, 200);
    await b.waitInPage(sounding, () => !document.getElementById('sound').hidden);
    const speaker = await sounding.evaluate(() => ({
      label: document.getElementById('sound').getAttribute('aria-label'),
      right: document.getElementById('sound').getBoundingClientRect().right,
      wide: document.documentElement.scrollWidth,
    }));
    assert.equal(hint, Words.page[language].tapSound);
    assert.equal(speaker.label, Words.page[language].sound);
    assert.deepEqual(englishIn(`${hint}\n${speaker.label}`, englishOnly('page', language)), [], hint);
    assert.ok(speaker.right <= 320 && speaker.wide <= 320, `the card fits: ${JSON.stringify(speaker)}`);
    await sounding.close();

    // A damaged page: the loading line while it loads, then the message.
    const damaged = await b.openPage(browser, b.fileUrl(cutPage), {
      width: 320, height: 568,
      prepare: async (p) => {
        await speaking(language)(p);
        await p.evaluateOnNewDocument(() => document.addEventListener('DOMContentLoaded', () => {
          window.loadingLine = document.getElementById('loading').textContent;
        }));
      },
    });
    await b.waitInPage(damaged, () => document.getElementById('damaged') !== null);
    const seen = await damaged.evaluate(() => {
      const box = document.getElementById('damaged');
      return { loading: window.loadingLine, text: box.innerText, right: box.getBoundingClientRect().right,
               wide: document.documentElement.scrollWidth };
    });
    assert.equal(seen.loading, Words.page[language].loading);
    assert.ok(seen.text.includes(Words.page[language].damagedTitle), seen.text);
    assert.deepEqual(englishIn(`${seen.loading}\n${seen.text}`, englishOnly('page', language)), [], seen.text);
    assert.ok(seen.right <= 320 && seen.wide <= 320, `the message fits: ${JSON.stringify(seen)}`);
    await damaged.close();
  });
}
