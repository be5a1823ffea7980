// The greeting as the card's picture, in card-tex greeting's style: light
// warm-white letters with a soft dark edge, every line centred, on a
// transparent picture whose sides are powers of two. The browser's own
// fonts draw it, right-to-left scripts and emoji included. A line too long
// for the picture is wrapped; the letters are drawn smaller only where that
// keeps them readable on the card, and a greeting that cannot be is refused
// with the sentence card-tex gives.
'use strict';

const { canvasOf, textureFile } = require('./pictures.js');

const GreetingWidest = 1024;   // the greeting picture's widest (a power of two)
const GreetingLetters = 64;    // pixels to the em, less when that is what keeps them readable
const GreetingSmallest = 8;
const GreetingHighest = 2048;
// The greeting is judged on a 1280 x 720 screen, where the card gives it
// at most 80 % of the width and 30 % of the height, proportions kept:
// readable is a capital letter at least 3 % of the height (21.6 px), as
// card-tex greeting keeps it.
const JudgedWidth = 1280, JudgedHeight = 720;
const ReadableCapital = 0.03 * JudgedHeight;
const LetterColour = 'rgb(255, 245, 219)';
const EdgeColour = 'rgba(13, 8, 31, 0.85)';

function powerOfTwoAtLeast(n, least) {
  let p = least;
  while (p < n) p *= 2;
  return p;
}

// How much the card scales a picture of width x height on the judged screen.
function scaleOnCard(width, height) {
  return Math.min(0.8 * JudgedWidth / width, 0.3 * JudgedHeight / height);
}

// Where a paragraph may be cut: after spaces, and between characters of
// scripts written without spaces (no closing mark at a line's start, no
// opening one at its end). Each piece keeps the spaces after it.
const NoSpaces = /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Bopomofo}\p{Script=Yi}\p{Script=Thai}\p{Script=Lao}\p{Script=Khmer}\p{Script=Myanmar}\p{Script=Tibetan}]/u;
const graphemes = (text) => (typeof Intl === 'object' && Intl.Segmenter
  ? Array.from(new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(text), (g) => g.segment)
  : Array.from(text));
function pieces(paragraph) {
  const clusters = graphemes(paragraph);
  const out = [];
  let piece = '';
  clusters.forEach((cluster, i) => {
    const before = i > 0 ? clusters[i - 1] : '';
    const cut = piece !== '' && !/^\s/u.test(cluster) &&
      (/\s$/u.test(before) ||
       ((NoSpaces.test(cluster) || NoSpaces.test(before)) && !/^[\p{Pe}\p{Pf}\p{Po}]/u.test(cluster) &&
        !/[\p{Ps}\p{Pi}]$/u.test(before)));
    if (cut) {
      out.push(piece);
      piece = '';
    }
    piece += cluster;
  });
  if (piece) out.push(piece);
  return out;
}

// The paragraph's lines no wider than limit as measure measures them,
// each taking as much as fits; a word longer than a line is cut between
// its characters.
function wrap(paragraph, limit, measure) {
  const lines = [];
  let line = '';
  const add = (piece) => {
    if (line === '' || measure((line + piece).trimEnd()) <= limit) {
      line += piece;
      return;
    }
    lines.push(line.trimEnd());
    line = piece.trimStart();
  };
  for (const piece of pieces(paragraph)) {
    if (measure(piece.trimEnd()) <= limit) {
      add(piece);
      continue;
    }
    for (const cluster of graphemes(piece)) add(cluster);
  }
  if (line.trim() !== '' || lines.length === 0) lines.push(line.trimEnd());
  return lines;
}

// As many lines as wrap gives, as even in width as they can be: the
// narrowest limit that still gives that many.
function wrapEvenly(paragraph, limit, measure) {
  let best = wrap(paragraph, limit, measure);
  if (best.length < 2) return best;
  let fits = limit, tooNarrow = 0;
  for (let step = 0; step < 10 && fits - tooNarrow > 1; ++step) {
    const middle = (fits + tooNarrow) / 2;
    const tried = wrap(paragraph, middle, measure);
    if (tried.length === best.length) {
      best = tried;
      fits = middle;
    } else {
      tooNarrow = middle;
    }
  }
  return best;
}

const edgeOf = (size) => Math.max(1, Math.round(size / 14));
const marginOf = (size) => 3 * edgeOf(size) + 2;
const lineHeightOf = (size) => Math.round(size * 1.3);

// The greeting's size of letters, lines and picture size: the largest
// letters whose wrapped lines fit a picture the card shows readable.
// `letters` measures: letters.size(n) sets letters n pixels to the em,
// letters.width(line) is a line's width in whole pixels at that size, and
// letters.capital is a capital letter's height to the em. A greeting that
// fits at no size throws tooLong(about how many characters would fit).
function greetingLayout(text, letters, tooLong) {
  const paragraphs = text.split('\n');
  for (let tried = GreetingLetters; tried >= GreetingSmallest; --tried) {
    const margin = marginOf(tried);
    letters.size(tried);
    const limit = GreetingWidest - 2 * margin;
    // At least as many lines as the widths take: most sizes are passed
    // over on this alone.
    const least = paragraphs.reduce((n, p) => n + Math.max(1, Math.ceil(letters.width(p) / limit)), 0);
    const leastHeight = powerOfTwoAtLeast(least * lineHeightOf(tried) + 2 * margin, 4);
    if (leastHeight > GreetingHighest ||
        letters.capital * tried * scaleOnCard(GreetingWidest, leastHeight) < ReadableCapital) continue;
    const wrapped = paragraphs.flatMap((p) => (p === '' ? [''] : wrapEvenly(p, limit, letters.width)));
    const width = Math.min(GreetingWidest,
                           powerOfTwoAtLeast(Math.max(1, ...wrapped.map(letters.width)) + 2 * margin, 64));
    const height = powerOfTwoAtLeast(wrapped.length * lineHeightOf(tried) + 2 * margin, 4);
    if (height <= GreetingHighest && letters.capital * tried * scaleOnCard(width, height) >= ReadableCapital)
      return { size: tried, lines: wrapped, width, height };
  }
  // About how many characters of this greeting's average width fit, at the
  // best of the picture sizes it could have.
  letters.size(GreetingLetters);
  const characters = Math.max(1, graphemes(text.replace(/\n/g, '')).length);
  const average = Math.max(0.05, letters.width(text.replace(/\n/g, '')) / characters / GreetingLetters);
  let fit = 0;
  for (let w = 64; w <= GreetingWidest; w *= 2) {
    for (let h = 4; h <= GreetingHighest; h *= 2) {
      const least = Math.max(GreetingSmallest, Math.ceil(ReadableCapital / (letters.capital * scaleOnCard(w, h))));
      if (least > GreetingLetters) continue;
      const rows = Math.floor((h - 2 * marginOf(least)) / lineHeightOf(least));
      // Lines are cut between words, so a line is about a tenth short of full.
      const across = Math.floor(0.9 * (w - 2 * marginOf(least)) / (average * least));
      fit = Math.max(fit, rows * across);
    }
  }
  throw tooLong(fit > 50 ? fit - fit % 10 : fit);
}

const font = (size) => `bold ${size}px sans-serif`;

// The greeting `text` as the card's picture `name` (the file's bytes), or
// the error tooLong(count) makes.
function greetingPicture(text, { name, tooLong }) {
  const measure = canvasOf(1, 1).getContext('2d');
  measure.font = font(GreetingLetters);
  const letters = {
    capital: (measure.measureText('H').actualBoundingBoxAscent || 0.7 * GreetingLetters) / GreetingLetters,
    size: (size) => { measure.font = font(size); },
    width: (line) => Math.ceil(measure.measureText(line).width),
  };
  const { size, lines, width, height } = greetingLayout(text, letters, tooLong);

  const lineHeight = lineHeightOf(size);
  const canvas = canvasOf(width, height);
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.font = font(size);
  context.textAlign = 'center';
  context.textBaseline = 'middle';
  const top = (height - lines.length * lineHeight) / 2;
  const drawLines = () => lines.forEach((line, i) => context.fillText(line, width / 2, top + (i + 0.5) * lineHeight));
  // The edge: the letters' blurred shadow, drawn three times so that it is
  // solid right at the letters and fades out beyond them.
  context.shadowColor = EdgeColour;
  context.shadowBlur = 2 * edgeOf(size);
  context.fillStyle = EdgeColour;
  for (let pass = 0; pass < 3; ++pass) drawLines();
  context.shadowColor = 'transparent';
  context.shadowBlur = 0;
  context.fillStyle = LetterColour;
  drawLines();
  return textureFile(canvas, 4, 'Data/' + name);
}

// Characters of `text` that no font here has. The browser draws each as
// its missing glyph, which looks like no other character, so each is
// drawn beside a code point that no font has (U+0378, never assigned) and
// is missing when it looks the same. Spaces, marks and joiners, which
// draw nothing by themselves, are not asked about.
let glyphs = null;
function glyphOf(character) {
  if (!glyphs) glyphs = canvasOf(96, 96).getContext('2d', { willReadFrequently: true });
  glyphs.clearRect(0, 0, 96, 96);
  glyphs.font = 'bold 48px sans-serif';
  glyphs.textBaseline = 'middle';
  glyphs.fillStyle = '#fff';
  glyphs.fillText(character, 16, 48);
  return { width: glyphs.measureText(character).width, texels: new Uint32Array(glyphs.getImageData(0, 0, 96, 96).data.buffer) };
}
function missingCharacters(text) {
  const none = glyphOf('\u0378');
  const same = (a) => a.width === none.width && a.texels.every((texel, i) => texel === none.texels[i]);
  return Array.from(new Set(Array.from(text))).filter((c) => /[\p{L}\p{N}\p{P}\p{S}\p{Co}]/u.test(c) && same(glyphOf(c)));
}

module.exports = { wrap, wrapEvenly, greetingLayout, greetingPicture, missingCharacters, scaleOnCard, ReadableCapital };
