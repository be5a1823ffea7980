// The maker's words: the sender's language chosen from the browser's, and
// the values put into a word.
'use strict';

const assert = require('node:assert/strict');
const test = require('node:test');
const { wordsFor, wordOf } = require('../../../web/maker/words.js');

const table = {
  en: { dir: 'ltr', hello: 'Hello, {name}!', bye: 'Bye' },
  de: { dir: 'ltr', hello: 'Hallo, {name}!' },
  ar: { dir: 'rtl', hello: 'مرحبا {name}', bye: 'وداعا' },
};

test('the first of the browser\'s languages the table has, by its base, else English', () => {
  for (const [languages, language] of [[['de-AT', 'ar'], 'de'], [['xx', 'AR-eg'], 'ar'], [['xx-YY'], 'en'],
                                       [[], 'en'], [['en-GB', 'de'], 'en']]) {
    assert.equal(wordsFor(table, languages).language, language, languages.join(' '));
  }
  assert.equal(wordsFor(table, ['ar']).dir, 'rtl');
});

test('a word the language lacks is the English one; values fill their names, others stay', () => {
  const word = wordOf(wordsFor(table, ['de']));
  assert.equal(word('bye'), 'Bye');
  assert.equal(word('hello', { name: 'Anna' }), 'Hallo, Anna!');
  assert.equal(word('hello', { other: 1 }), 'Hallo, {name}!');
  assert.equal(word('hello', { name: '$& {name}' }), 'Hallo, $& {name}!', 'a value is put in as it is');
});
