// The maker's modules in one script (make-maker.js): each runs once, when
// first required, and a module the list lacks or that nothing requires
// stops the build.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');
const vm = require('node:vm');
const { bundle } = require('../../../web/maker/make-maker.js');

function modules(t, texts) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'maker-modules-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  return Object.entries(texts).map(([name, text]) => {
    fs.writeFileSync(path.join(folder, name), text);
    return path.join(folder, name);
  });
}

test('the first module runs; each required one runs once, and its exports are what require gives', (t) => {
  const script = bundle(modules(t, {
    'main.js': "const a = require('./a.js'); const b = require('./b.js'); seen.push('main', a.twice(b.n), a === require('./a.js'));",
    'a.js': "'use strict'; seen.push('a'); module.exports = { twice: (n) => 2 * n };",
    'b.js': "seen.push('b'); exports.n = require('./a.js').twice(10);",
  }));
  const context = { seen: [] };
  vm.runInNewContext(script, context);
  assert.deepEqual(context.seen, ['a', 'b', 'main', 40, true]);
  assert.equal(context.module, undefined, 'nothing of the modules is left on the page\'s window');
});

test('a require of no module among them, or a module nothing requires, is refused', (t) => {
  assert.throws(() => bundle(modules(t, { 'main.js': "require('./gone.js');" })), /main\.js: require\('\.\/gone\.js'\) names none/);
  assert.throws(() => bundle(modules(t, { 'main.js': "require('fs');" })), /names none/);
  assert.throws(() => bundle(modules(t, { 'main.js': '', 'spare.js': '' })), /spare\.js is among the maker's modules but nothing/);
});
