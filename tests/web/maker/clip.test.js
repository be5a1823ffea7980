// The sound track a clip gets from what the browser can do: AAC where it
// encodes it, Opus where it encodes that and plays it in an MP4 (with a
// word for the sender), else none (with a word that says so); none at all
// for a card without sound. clip.js runs here on a window of the test's
// own, with the browser's encoders and players as each case has them.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const vm = require('node:vm');

const clipScript = fs.readFileSync(path.join(__dirname, '../../../web/maker/clip.js'), 'utf8');

// CardClip in a window whose browser encodes the audio codecs `encodes`
// names (a codec string of WebCodecs), plays the types `plays` names in a
// video element and `sourcePlays` names in MediaSource; `AudioEncoder:
// false` removes the encoder, `throws` makes its question throw.
function clipIn({ encodes = [], plays = [], sourcePlays = null, AudioEncoder = true, throws = false }) {
  const asked = [];
  const window = {};
  const context = {
    window,
    document: { createElement: () => ({ canPlayType: (type) => (plays.includes(type) ? 'probably' : '') }) },
  };
  if (AudioEncoder) {
    context.AudioData = function AudioData() {};
    context.AudioEncoder = function AudioEncoder() {};
    context.AudioEncoder.isConfigSupported = async (config) => {
      asked.push(config);
      if (throws) throw new TypeError('unknown codec');
      return { supported: encodes.includes(config.codec), config };
    };
  }
  if (sourcePlays) context.MediaSource = Object.assign(function MediaSource() {}, {
    isTypeSupported: (type) => sourcePlays.includes(type),
  });
  vm.runInNewContext(clipScript, context);
  return { CardClip: window.CardClip, asked };
}

const OpusInMp4 = 'audio/mp4; codecs="opus"';
const OpusWithVideo = 'video/mp4; codecs="avc1.640028, opus"';

test('the codec from a table of what the browser can do', async (t) => {
  const Aac = { codec: 'aac', note: null };
  const Opus = { codec: 'opus', note: 'videoOpus' };
  const NoSound = { codec: null, note: 'videoNoSound' };
  const cases = [
    ['AAC and Opus encoded: AAC', { encodes: ['mp4a.40.2', 'opus'], plays: [OpusInMp4] }, Aac],
    ['AAC only', { encodes: ['mp4a.40.2'] }, Aac],
    ['Opus encoded, played in MP4 by the video element', { encodes: ['opus'], plays: [OpusWithVideo] }, Opus],
    ['Opus encoded, played in MP4 by MediaSource', { encodes: ['opus'], sourcePlays: [OpusInMp4] }, Opus],
    ['Opus encoded but not played in MP4', { encodes: ['opus'], plays: ['audio/ogg; codecs="opus"'] }, NoSound],
    ['Opus played but no encoder of either', { plays: [OpusInMp4] }, NoSound],
    ['no AudioEncoder', { AudioEncoder: false, plays: [OpusInMp4] }, NoSound],
    ['an encoder whose question throws', { throws: true, plays: [OpusInMp4] }, NoSound],
  ];
  for (const [name, browser, expected] of cases) {
    await t.test(name, async () => {
      const { CardClip, asked } = clipIn(browser);
      for (const sound of ['bursts', 'tune']) assert.deepEqual({ ...(await CardClip.soundTrack(sound)) }, expected, sound);
      // The encoder is asked for the card's own samples: 48 kHz stereo.
      for (const config of asked) assert.deepEqual([config.sampleRate, config.numberOfChannels], [48000, 2]);
    });
  }
});

test('a card without sound gets no track and no word, and the browser is not asked', async () => {
  const { CardClip, asked } = clipIn({ encodes: ['mp4a.40.2', 'opus'] });
  for (const sound of ['none', null, undefined, ''])
    assert.deepEqual({ ...(await CardClip.soundTrack(sound)) }, { codec: null, note: null }, String(sound));
  assert.deepEqual(asked, []);
});
