// The maker's words (the "maker" part of web/words.json) in the sender's
// language: the first of the browser's languages that the table has,
// English otherwise; a word the language lacks is the English one.
'use strict';

// The words of `table` for `languages` (navigator.languages), with the
// language chosen as `language`.
function wordsFor(table, languages) {
  let language = 'en';
  for (const tag of languages) {
    const base = String(tag).toLowerCase().split('-')[0];
    if (table[base]) {
      language = base;
      break;
    }
  }
  return Object.assign({ language }, table.en, table[language]);
}

// word(key, values): the word, where {name} stands for what `values` names
// (left as it is where `values` has no such name).
function wordOf(words) {
  return (key, values = {}) => words[key].replace(/\{(\w+)\}/g, (found, name) => (name in values ? values[name] : found));
}

module.exports = { wordsFor, wordOf };
