// The card's picture files the maker writes, and where a picked picture
// goes in its square.
'use strict';

const assert = require('node:assert/strict');
const test = require('node:test');
const { textureBytes, squareLayout } = require('../../../web/maker/pictures.js');

// A 2 x 2 picture, top row first as a canvas gives it: red, a green partly
// covering; blue, clear white.
const rgba = Uint8Array.from([255, 0, 0, 255, 0, 200, 0, 200,
                              0, 0, 255, 255, 255, 255, 255, 0]);

test('a picture file: little-endian size, then the rows bottom first, RGBA as it is', () => {
  assert.deepEqual(Array.from(textureBytes(rgba, 2, 2, 4, 'x')),
                   [2, 0, 2, 0, 0, 0, 255, 255, 255, 255, 255, 0, 255, 0, 0, 255, 0, 200, 0, 200]);
  const wide = textureBytes(new Uint8Array(300 * 4), 300, 1, 4, 'x');
  assert.deepEqual(Array.from(wide.subarray(0, 4)), [44, 1, 1, 0]);
});

test('an RGB file lays the texels over black, rounded to the nearest', () => {
  // 200 * 200 / 255 = 156.86; clear white is black.
  assert.deepEqual(Array.from(textureBytes(rgba, 2, 2, 3, 'x')),
                   [2, 0, 2, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 157, 0]);
});

test('a picture larger than phones show is refused, by its name', () => {
  assert.throws(() => textureBytes(new Uint8Array(4097 * 4), 4097, 1, 4, 'Data/Star1.tex'),
                /^Error: Data\/Star1\.tex: the picture is 4097 x 1, larger than the 4096 x 4096/);
  assert.equal(textureBytes(new Uint8Array(4096 * 4), 4096, 1, 3, 'x').length, 4 + 4096 * 3);
});

test('fitted, the longer side fills the square; cropped, the middle square does', () => {
  const cases = [
    ['wide, fitted', 200, 100, false, { sx: 0, sy: 0, sw: 200, sh: 100, dw: 64, dh: 32 }],
    ['tall, fitted', 90, 300, false, { sx: 0, sy: 0, sw: 90, sh: 300, dw: 19, dh: 64 }],
    ['a line, fitted, keeps a texel', 5000, 3, false, { sx: 0, sy: 0, sw: 5000, sh: 3, dw: 64, dh: 1 }],
    ['square', 64, 64, false, { sx: 0, sy: 0, sw: 64, sh: 64, dw: 64, dh: 64 }],
    ['wide, cropped', 301, 100, true, { sx: 100, sy: 0, sw: 100, sh: 100, dw: 64, dh: 64 }],
    ['tall, cropped', 100, 251, true, { sx: 0, sy: 75, sw: 100, sh: 100, dw: 64, dh: 64 }],
  ];
  for (const [name, width, height, crop, expected] of cases)
    assert.deepEqual(squareLayout(width, height, 64, crop), expected, name);
});
