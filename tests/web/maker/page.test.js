// The page the maker writes is the one web/card-pictures.sh writes from the
// same pictures, greeting and choice of sound, to the byte; and its cksum is
// coreutils'.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');
const { pageWriter, cksum } = require('../../../web/maker/page.js');

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (ctest sets it)`);
  return value;
}
const modules = required('CARD_MAKER_NODE_MODULES');
const fflate = require(path.join(modules, 'fflate'));
const pako = require(path.join(modules, 'pako'));
const page = fs.readFileSync(required('CARD_PAGE'), 'utf8');
const optional = ['Greeting.texa'];

test('cksum is coreutils\' cksum of the text', () => {
  for (const text of ['', 'a', 'x'.repeat(255), 'y'.repeat(256), 'AbC+/='.repeat(20000)])
    assert.equal(cksum(text), execFileSync('cksum', { input: text, encoding: 'utf8' }).trim(), `${text.length} characters`);
});

test('the pictures the page holds come back whole, in the card\'s order, the optional ones last', () => {
  const writer = pageWriter(page, { fflate, pako }, optional);
  assert.equal(writer.order.at(-1), 'Greeting.texa');
  assert.deepEqual([...writer.defaults.keys()], writer.order.slice(0, -1));
  for (const [name, bytes] of writer.defaults) {
    const texel = name.endsWith('.texa') ? 4 : 3;
    assert.equal(bytes.length, 4 + (bytes[0] + 256 * bytes[1]) * (bytes[2] + 256 * bytes[3]) * texel, name);
  }
  assert.throws(() => pageWriter(page.replace('<!-- pictures end -->', ''), { fflate, pako }, optional), /no place for the pictures/);
});

test('a card written by the maker is the one card-pictures.sh writes, with and without a greeting and sound', (t) => {
  const writer = pageWriter(page, { fflate, pako }, optional);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'maker-page-'));
  t.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
  // The script writes the still section anew from a JPEG: the page's own.
  const still = path.join(scratch, 'still.jpg');
  fs.writeFileSync(still, Buffer.from(/<img src="data:image\/jpeg;base64,([^"]+)"/.exec(page)[1], 'base64'));
  // A sprite of its own, given first: the page still has the card's order.
  const sprite = new Uint8Array(4 + 3 * 5 * 4).map((_, i) => (i * 37) & 255);
  sprite.set([3, 0, 5, 0]);
  const greeting = new Uint8Array(4 + 2 * 2 * 4).fill(200);
  greeting.set([2, 0, 2, 0]);
  // The choice of sound as scripts/pack --sound writes it into Sound.txt.
  const cases = [
    ['the default pictures', new Map(), '', ''],
    ['the default pictures and no sound chosen', new Map(), '', 'none'],
    ['a sprite, a greeting to escape and the tune', new Map([['Pumaro.texa', sprite], ['Greeting.texa', greeting]]),
     'Happy <New> Year & "all"\n\n  it\'s me  \nАнна 🎉', 'tune'],
    ['a greeting with bidirectional overrides and isolates, and the bursts', new Map([['Greeting.texa', greeting]]),
     'Hi \u202eAnna\u202c \u2067&\u2069 you\n\nBen', 'bursts'],
    ['a greeting of nothing but controls that draw nothing', new Map([['Greeting.texa', greeting]]), '\u202e\u202c', ''],
  ];
  for (const [name, own, text, sound] of cases) {
    const folder = fs.mkdtempSync(path.join(scratch, 'Data-'));
    const pictures = new Map([...own, ...[...writer.defaults].filter(([file]) => !own.has(file))]);
    for (const [file, bytes] of pictures) fs.writeFileSync(path.join(folder, file), bytes);
    if (text) fs.writeFileSync(path.join(folder, 'Greeting.txt'), text);
    if (sound) fs.writeFileSync(path.join(folder, 'Sound.txt'), sound + '\n');
    const out = path.join(folder, 'out.html');
    execFileSync('bash', [required('CARD_PICTURES_SCRIPT'), required('CARD_PAGE'), folder, out, still]);
    const written = writer.write(pictures, text, sound);
    assert.equal(written.includes('id="card-sound"'), !!sound, `${name}: the page has its choice of sound or none`);
    assert.ok(Buffer.from(written, 'utf8').equals(fs.readFileSync(out)), name);
  }
  assert.throws(() => writer.write(writer.defaults, '', 'loud'), /loud is no choice of sound/);
});
