// The card's page with the sender's pictures, greeting and choice of sound
// in it, written in
// the form web/card-pictures.sh writes it, to the byte: each picture
// deflated as zlib does it at level 9 and memLevel 9 (pako), in base64,
// with its size and the POSIX cksum of the base64 text.
'use strict';

const { base64Bytes, bytesBase64 } = require('./bytes.js');

const Begin = '<!-- pictures begin -->';
// The choices of sound a card knows, as its Sound.txt and its page name them.
const Sounds = ['none', 'bursts', 'tune'];
const End = '<!-- pictures end -->';

// The greeting as a title: its lines joined by " · ", empty lines left out,
// without the bidirectional overrides and isolates (the picture ignores
// them, and the title would read reversed), as card-pictures.sh makes it.
function titleOf(text) {
  return text.split('\n').map((line) => line.replace(/\r$/, '').replace(/[\u202a-\u202e\u2066-\u2069]/g, ''))
    .filter((line) => line !== '').join(' · ');
}

// POSIX cksum (CRC-32, polynomial 0x04C11DB7, the length appended) of an
// ASCII text, as coreutils' cksum prints it: the page checks each picture
// by it.
function cksum(text) {
  let crc = 0;
  const add = (byte) => {
    crc ^= byte << 24;
    for (let bit = 0; bit < 8; ++bit) crc = crc & 0x80000000 ? (crc << 1) ^ 0x04c11db7 : crc << 1;
    crc >>>= 0;
  };
  for (let i = 0; i < text.length; ++i) add(text.charCodeAt(i));
  for (let n = text.length; n > 0; n = Math.floor(n / 256)) add(n & 0xff);
  return ((~crc) >>> 0) + ' ' + text.length;
}

function escapeHtml(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
}

// Where the pictures section's lines are in a page.
function section(text) {
  const begin = text.indexOf('\n' + Begin + '\n');
  const end = text.indexOf('\n' + End + '\n');
  if (begin < 0 || end < begin) throw new Error('the carried page has no place for the pictures');
  return { inside: begin + Begin.length + 2, end: end + 1 };
}

// The writer of cards from `page`, a page of the card (the one the maker
// carries), with fflate to inflate and pako to deflate, and `optional`, the
// names of the pictures a card may have (the greeting's):
//   order     the card's pictures in its order, as the page names them,
//             then the optional ones
//   defaults  the pictures the page holds, a Map of name to bytes
//   write(pictures, greeting, sound)
//             the page of a card: `page` with `pictures` (a Map of name to
//             bytes) in its pictures section, one element per picture in
//             the card's order, then, with a choice of sound (none, bursts
//             or tune), its element; and, with a greeting, the greeting's
//             text as its title
function pageWriter(page, { fflate, pako }, optional) {
  const line = /^<!-- picture files: ([A-Za-z0-9_. -]*) -->$/m.exec(page);
  if (!line) throw new Error('the carried page does not name its pictures');
  const order = line[1].split(' ').filter((name) => name !== '').concat(optional);
  const at = section(page);

  const defaults = new Map();
  const element = /<script type="application\/octet-stream" class="card-picture" data-name="([^"]+)"(?: data-size="(\d+)")?(?: data-cksum="[^"]*")?>([^<]*)<\/script>/g;
  for (const found of page.slice(at.inside, at.end).matchAll(element)) {
    const bytes = base64Bytes(found[3]);
    defaults.set(found[1], found[2] === undefined ? bytes
                                                  : fflate.inflateSync(bytes, { out: new Uint8Array(Number(found[2])) }));
  }

  function write(pictures, greeting, sound) {
    if (sound && !Sounds.includes(sound)) throw new Error(`${sound} is no choice of sound (${Sounds.join(', ')})`);
    let head = page.slice(0, at.inside);
    // A greeting of nothing but blanks is no title.
    if (greeting && /[^ ]/.test(titleOf(greeting))) {
      const title = escapeHtml(titleOf(greeting));
      head = head.replace(/^<title>.*<\/title>$/m, () => '<title>' + title + '</title>')
        .replace(/^(<meta (?:property="og:title"|name="twitter:title") )content=".*">$/gm,
                 (found, start) => start + 'content="' + title + '">');
    }
    let elements = '';
    for (const name of order) {
      if (!pictures.has(name)) continue;
      const bytes = pictures.get(name);
      const data = bytesBase64(pako.deflateRaw(bytes, { level: 9, memLevel: 9 }));
      elements += `<script type="application/octet-stream" class="card-picture" data-name="${name}" ` +
                  `data-size="${bytes.length}" data-cksum="${cksum(data)}">` + data +
                  '<\/script>\n'; // <\/ keeps the maker's own element open
    }
    if (sound) elements += `<script type="text/plain" id="card-sound" data-cksum="${cksum(sound)}">${sound}<\/script>\n`;
    return head + elements + page.slice(at.end);
  }

  return { order, defaults, write };
}

module.exports = { pageWriter, titleOf, cksum, Sounds };
