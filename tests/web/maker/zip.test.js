// The maker's Windows zip: its folder and files, and README.txt laid out in
// another language as the build lays out its own.
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const test = require('node:test');
const { readmeIn, windowsZip } = require('../../../web/maker/zip.js');

const modules = process.env.CARD_MAKER_NODE_MODULES;
if (!modules) throw new Error('CARD_MAKER_NODE_MODULES is not set (ctest sets it)');
const fflate = require(path.join(modules, 'fflate'));

const text = (bytes) => new TextDecoder().decode(bytes);

test('README.txt: the build\'s title and rule, headings underlined, lines of 72 at most, Windows line ends', () => {
  const built = new TextEncoder().encode('New Year card 1.0.0\r\n===================\r\n\r\nStart it.\r\n');
  const long = 'Слово '.repeat(30).trim();
  const bytes = readmeIn(built, ['# Как начать', long, 'одно-очень-длинное-слово-'.repeat(4)]);
  assert.deepEqual(Array.from(bytes.subarray(0, 3)), [0xef, 0xbb, 0xbf], 'a byte order mark first');
  const written = text(bytes); // the decoder leaves the mark out
  assert.ok(written.endsWith('\r\n') && !/[^\r]\n/.test(written), 'every line ends in CR LF');
  const lines = written.split('\r\n').slice(0, -1);
  assert.deepEqual(lines.slice(0, 5), ['New Year card 1.0.0', '===================', '', 'Как начать', '----------']);
  const paragraph = lines.slice(6, lines.indexOf('', 6));
  assert.equal(paragraph.join(' '), long, 'the paragraph, every word in order');
  for (const line of paragraph) assert.ok(Array.from(line).length <= 72, `"${line}" is 72 characters at most`);
  assert.ok(Array.from(paragraph[0] + ' Слово').length > 72, 'a line takes as many words as fit');
  // Counted in characters: two words of 72 with their space stay on a line, of 73 do not.
  for (const [first, lines] of [['ж'.repeat(36), 1], ['ж'.repeat(37), 2]]) {
    const two = first + ' ' + 'я'.repeat(35);
    assert.equal(text(readmeIn(built, [two])).split('\r\n').slice(3, -1).length, lines, `${Array.from(two).length} characters`);
  }
  assert.equal(lines.at(-1), 'одно-очень-длинное-слово-'.repeat(4), 'a word longer than a line stays whole');
});

test('the zip: one folder named by the version, the files beside Data/, the card\'s files inside it', () => {
  const bytes = (n) => new Uint8Array(n).fill(n);
  const zip = windowsZip({ version: '1.2.3', beside: new Map([['newyear-card.exe', bytes(5)], ['README.txt', bytes(2)]]),
                           data: new Map([['Star1.tex', bytes(7)], ['Greeting.txt', bytes(1)]]) }, fflate);
  assert.equal(zip.name, 'newyear-card-1.2.3-win32.zip');
  const files = fflate.unzipSync(zip.bytes);
  const folder = 'newyear-card-1.2.3-win32/';
  assert.deepEqual(Object.keys(files), ['newyear-card.exe', 'README.txt', 'Data/', 'Data/Star1.tex', 'Data/Greeting.txt']
    .map((name) => folder + name));
  assert.deepEqual(files[folder + 'Data/Star1.tex'], bytes(7));
  assert.deepEqual(files[folder + 'newyear-card.exe'], bytes(5));
});
