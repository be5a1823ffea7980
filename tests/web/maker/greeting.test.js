// How the maker lays out a greeting: where lines are cut, how evenly, and
// which size of letters and picture it takes or why it refuses. Measured
// here by a font whose every character is 0.6 em wide (the browser test
// draws with real fonts).
'use strict';

const assert = require('node:assert/strict');
const test = require('node:test');
const { wrap, wrapEvenly, greetingLayout, scaleOnCard, ReadableCapital } = require('../../../web/maker/greeting.js');

// One unit a character (an emoji with its joiners is one).
const each = (line) => Array.from(new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(line)).length;
function letters() {
  let size = 64;
  return { capital: 0.7, size: (n) => { size = n; }, width: (line) => Math.ceil(line.length * size * 0.6) };
}
const tooLong = (count) => Object.assign(new Error('too long'), { count });

test('lines are cut after spaces, between characters written without them, and inside a word too long', () => {
  const cases = [
    ['words', 'one two three four', 9, ['one two', 'three', 'four']],
    ['a word longer than a line', 'a abcdefghij b', 4, ['a ab', 'cdef', 'ghij', 'b']],
    ['Chinese, no stop at a line\'s start', '新年快乐。万事如意！', 3, ['新年快', '乐。万', '事如', '意！']],
    ['Japanese, no opening mark at a line\'s end', 'あけまして「おめでとう」', 6, ['あけまして', '「おめでと', 'う」']],
    ['an emoji with its joiner is one character', 'ab 👨‍👩‍👧 cd', 4, ['ab 👨‍👩‍👧', 'cd']],
  ];
  for (const [name, paragraph, limit, lines] of cases) assert.deepEqual(wrap(paragraph, limit, each), lines, name);
});

test('lines as many as wrapping gives, but as even as they can be', () => {
  const paragraph = 'aaaa bbbb cccc dddd eeee';
  assert.deepEqual(wrap(paragraph, 20, each), ['aaaa bbbb cccc dddd', 'eeee']);
  assert.deepEqual(wrapEvenly(paragraph, 20, each), ['aaaa bbbb cccc', 'dddd eeee']);
  assert.deepEqual(wrapEvenly('short', 20, each), ['short']);
});

test('a greeting takes the largest letters that keep it readable, in a picture of powers of two', () => {
  for (const text of ['Happy New Year!', 'Happy New Year, dear friend!\n\nAnna',
                      'word '.repeat(25).trim(), 'Ура! '.repeat(20).trim()]) {
    const layout = greetingLayout(text, letters(), tooLong);
    const name = `${text.length} characters`;
    assert.ok(0.7 * layout.size * scaleOnCard(layout.width, layout.height) >= ReadableCapital, `${name}: readable`);
    for (const side of [layout.width, layout.height]) assert.equal(side & (side - 1), 0, `${name}: ${side}`);
    assert.ok(layout.width <= 1024 && layout.height <= 2048, name);
    const measure = letters();
    measure.size(layout.size);
    for (const line of layout.lines) assert.ok(measure.width(line) <= layout.width, `${name}: "${line}" fits`);
    assert.equal(layout.lines.join(' ').replace(/\s+/g, ' '), text.replace(/\s+/g, ' '), `${name}: every word, in order`);
  }
  const short = greetingLayout('Happy New Year!\nAnna', letters(), tooLong);
  assert.equal(short.size, 64, 'a short greeting has the largest letters');
  assert.deepEqual(short.lines, ['Happy New Year!', 'Anna']);
  assert.ok(greetingLayout('word '.repeat(25).trim(), letters(), tooLong).size < 64, 'a long one smaller ones');
});

test('a greeting too long to be readable is refused with about how many characters fit', () => {
  let refusal = null;
  try {
    greetingLayout('word '.repeat(2000), letters(), tooLong);
  } catch (error) {
    refusal = error;
  }
  assert.ok(refusal && refusal.message === 'too long', 'refused');
  assert.ok(refusal.count > 50 && refusal.count % 10 === 0, `a round count: ${refusal.count}`);
  // What it says fits does: that many characters of the same width.
  assert.doesNotThrow(() => greetingLayout('word '.repeat(refusal.count / 5 - 10).trim(), letters(), tooLong));
});
