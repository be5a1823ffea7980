// The maker's base64 against node's, across the pieces it converts in.
'use strict';

const assert = require('node:assert/strict');
const test = require('node:test');
const { base64Bytes, bytesBase64 } = require('../../../web/maker/bytes.js');

test('bytes go to base64 and back as node has them, at every length around a piece\'s end', () => {
  for (const length of [0, 1, 2, 3, 0x7fff, 0x8000, 0x8001, 3 * 0x8000 + 5]) {
    const bytes = new Uint8Array(length).map((_, i) => (i * 7919 + (i >> 8)) & 255);
    const text = bytesBase64(bytes);
    assert.equal(text, Buffer.from(bytes).toString('base64'), `${length} bytes`);
    assert.deepEqual(base64Bytes(`\n${text}\n`), bytes, `${length} bytes back, the text's line ends left out`);
  }
});
