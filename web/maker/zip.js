// The Windows zip of a card, laid out as the build's package: one folder,
// newyear-card-VERSION-win32/, with the files that go beside the card (the
// programs, README.txt, LICENSE.txt) and Data/ with the card's files.
'use strict';

// The zip's README.txt in another language: `paragraphs` (the language's
// "readme" part of web/words.json) laid out as the build's README.txt
// `built` is (its title line and rule, headings underlined, lines of at
// most 72 characters where the words are spaced, Windows line ends), in
// UTF-8 with a byte order mark, by which Notepad knows it.
function readmeIn(built, paragraphs) {
  const first = new TextDecoder().decode(built).split('\r\n');
  const lines = [first[0], first[1]];
  for (const paragraph of paragraphs) {
    lines.push('');
    if (paragraph.startsWith('# ')) {
      const heading = paragraph.slice(2);
      lines.push(heading, '-'.repeat(Array.from(heading).length));
      continue;
    }
    let line = '';
    for (const piece of paragraph.split(' ')) {
      if (line && Array.from(line + ' ' + piece).length > 72) {
        lines.push(line);
        line = piece;
      } else {
        line = line ? line + ' ' + piece : piece;
      }
    }
    lines.push(line);
  }
  return new TextEncoder().encode('\ufeff' + lines.join('\r\n') + '\r\n');
}

// The zip's name and bytes (fflate makes it): `beside` (a Map of name to
// bytes, in the zip's order) beside Data/, which holds `data` (a Map of name
// to bytes: the pictures, then the card's other files).
function windowsZip({ version, beside, data }, fflate) {
  const name = `newyear-card-${version}-win32`;
  const files = {};
  for (const [file, bytes] of beside) files[`${name}/${file}`] = bytes;
  files[`${name}/Data/`] = new Uint8Array(0);
  for (const [file, bytes] of data) files[`${name}/Data/${file}`] = bytes;
  return { name: name + '.zip', bytes: fflate.zipSync(files, { level: 9 }) };
}

module.exports = { readmeIn, windowsZip };
