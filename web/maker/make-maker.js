// node make-maker.js TEMPLATE FFLATE_JS PAKO_JS WORDS CLIP_JS CONTROLS_JS MEDIABUNNY_JS PAGE TABLES VERSION OUT
//                    --beside KEY=FILE... MODULE...
// Writes the card maker, one HTML file: the template with fflate, pako's
// deflate, the maker's words and the zip's README.txt in every language (the
// "maker" and "readme" parts of WORDS, web/words.json), the card's tables
// (TABLES, the JSON of card/pictures.txt and card/files.txt) and the maker's
// scripts put in, and the files it makes cards from (the card's page with
// its default pictures, and what the Windows zip holds beside the card: a
// --beside for each of the tables' zip files, by its key) and mediabunny,
// which makes its videos (run only when one is made), carried inside,
// deflated and in base64. The maker's own script is its MODULEs (the first
// is the one that runs; the others are what it requires) in one script
// element.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

// The modules `files` as one script: each file is a CommonJS module, run
// once when it is first required, and it requires the others by
// require('./NAME.js'). The first runs when the script does. A require of a
// module not among `files`, or a module nothing requires, is refused.
function bundle(files) {
  const texts = new Map(files.map((file) => [path.basename(file), fs.readFileSync(file, 'utf8')]));
  if (texts.size !== files.length) throw new Error(`two modules of one name among ${files.join(' ')}`);
  const required = new Set([path.basename(files[0])]);
  for (const [name, text] of texts) {
    for (const found of text.matchAll(/\brequire\(([^)]*)\)/g)) {
      const wanted = /^'\.\/([A-Za-z0-9_.-]+\.js)'$/.exec(found[1]);
      if (!wanted || !texts.has(wanted[1]))
        throw new Error(`${name}: require(${found[1]}) names none of the maker's modules (${[...texts.keys()].join(' ')})`);
      required.add(wanted[1]);
    }
  }
  for (const name of texts.keys())
    if (!required.has(name)) throw new Error(`${name} is among the maker's modules but nothing requires it`);
  const modules = [...texts].map(([name, text]) =>
    `${JSON.stringify(name)}: function (module, exports, require) {\n${text}\n}`).join(',\n');
  return `(function () {
'use strict';
const modules = {
${modules}
};
const loaded = new Map();
function require(name) {
  const key = name.slice(2);
  if (!loaded.has(key)) {
    const module = { exports: {} };
    loaded.set(key, module);
    modules[key].call(undefined, module, module.exports, require);
  }
  return loaded.get(key).exports;
}
require(${JSON.stringify('./' + path.basename(files[0]))});
})();`;
}

function script(file, text = fs.readFileSync(file, 'utf8')) {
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
function json(id, value) {
  return `<script type="application/json" id="${id}">${JSON.stringify(value).replace(/</g, '\\u003c')}</script>`;
}

function main() {
  const args = process.argv.slice(2);
  if (args.length < 12) {
    console.error('usage: node make-maker.js TEMPLATE FFLATE_JS PAKO_JS WORDS CLIP_JS CONTROLS_JS MEDIABUNNY_JS PAGE ' +
                  'TABLES VERSION OUT --beside KEY=FILE... MODULE...');
    process.exit(2);
  }
  const [template, fflateScript, pakoScript, wordsFile, clipScript, controlsScript, mediabunny, page, tablesFile,
         version, out, ...rest] = args;
  const beside = new Map();
  const modules = [];
  for (let i = 0; i < rest.length; ++i) {
    if (rest[i] !== '--beside') {
      modules.push(rest[i]);
      continue;
    }
    const given = /^([a-z0-9]+)=(.+)$/.exec(rest[++i] || '');
    if (!given) throw new Error(`--beside ${rest[i]}: KEY=FILE`);
    beside.set(given[1], given[2]);
  }
  const tables = JSON.parse(fs.readFileSync(tablesFile, 'utf8'));
  const zipKeys = tables.files.filter((file) => file.place === 'zip').map((file) => file.key);
  if (zipKeys.join(' ') !== [...beside.keys()].join(' '))
    throw new Error(`the zip holds ${zipKeys.join(' ')} beside the card, but --beside gives ${[...beside.keys()].join(' ')}`);

  const words = JSON.parse(fs.readFileSync(wordsFile, 'utf8'));

  let html = fs.readFileSync(template, 'utf8');
  const parts = {
    '<!-- carried -->': [carried('card-page', page), ...[...beside].map(([key, file]) => carried(`zip-${key}`, file)),
                         carried('card-mediabunny', mediabunny)].join('\n'),
    '<!-- fflate -->': script(fflateScript),
    '<!-- pako -->': script(pakoScript),
    '<!-- words -->': json('maker-words', { maker: words.maker, readme: words.readme }),
    '<!-- tables -->': json('card-tables', tables),
    '<!-- maker -->': script(modules.join(' '), bundle(modules)),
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
}

if (require.main === module) main();
module.exports = { bundle };
