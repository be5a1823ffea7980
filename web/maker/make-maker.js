// node make-maker.js TEMPLATE MAKER_JS FFLATE_JS PAKO_JS WORDS CLIP_JS CONTROLS_JS MEDIABUNNY_JS PAGE EXE SCR
//                    README LICENSE VERSION OUT
// Writes the card maker, one HTML file: the template with fflate, pako's
// deflate, the maker's words and the zip's README.txt in every language (the
// "maker" and "readme" parts of WORDS, web/words.json) and the maker's
// scripts put in, and the files it makes cards from (the card's page
// with its default pictures, the Windows program and its screensaver,
// their README.txt and LICENSE.txt) and mediabunny, which makes its videos (run only when one is
// made), carried inside, deflated and in base64.
'use strict';

const fs = require('node:fs');
const zlib = require('node:zlib');

const args = process.argv.slice(2);
if (args.length !== 15) {
  console.error('usage: node make-maker.js TEMPLATE MAKER_JS FFLATE_JS PAKO_JS WORDS CLIP_JS CONTROLS_JS ' +
                'MEDIABUNNY_JS PAGE EXE SCR README LICENSE VERSION OUT');
  process.exit(2);
}
const [template, makerScript, fflateScript, pakoScript, wordsFile, clipScript, controlsScript, mediabunny, page, exe,
       scr, readme, license, version, out] = args;

function script(file) {
  const text = fs.readFileSync(file, 'utf8');
  if (/<\/script/i.test(text)) throw new Error(`${file} holds </script and cannot be put inside the page`);
  return `<script>\n${text}\n</script>`;
}

function carried(id, file) {
  const bytes = fs.readFileSync(file);
  const packed = zlib.deflateRawSync(bytes, { level: 9 });
  return `<script type="application/octet-stream" id="${id}" data-size="${bytes.length}">` +
         `${packed.toString('base64')}</script>`;
}

// JSON in a script element: no "<" at all, so nothing in it can end the element.
const table = JSON.parse(fs.readFileSync(wordsFile, 'utf8'));
const words = JSON.stringify({ maker: table.maker, readme: table.readme }).replace(/</g, '\\u003c');

let html = fs.readFileSync(template, 'utf8');
const parts = {
  '<!-- carried -->': [carried('card-page', page), carried('card-exe', exe), carried('card-scr', scr),
                       carried('card-readme', readme), carried('card-license', license),
                       carried('card-mediabunny', mediabunny)].join('\n'),
  '<!-- fflate -->': script(fflateScript),
  '<!-- pako -->': script(pakoScript),
  '<!-- words -->': `<script type="application/json" id="maker-words">${words}</script>`,
  '<!-- maker -->': script(makerScript),
  '<!-- clip -->': [script(clipScript), script(controlsScript)].join('\n'),
  '@CARD_VERSION@': version,
};
for (const [marker, text] of Object.entries(parts)) {
  if (html.split(marker).length !== 2) throw new Error(`${template} must have ${marker} once`);
  html = html.replace(marker, () => text);
}
fs.writeFileSync(out + '.part', html);
fs.renameSync(out + '.part', out);
console.log(`${out}: ${Buffer.byteLength(html)} bytes`);
