// The card maker: a person's photo, greeting and star pictures become their
// own card, played at once in the preview and saved as the one-file page or
// as the Windows zip. It all happens in this page: nothing is sent anywhere.
// The pictures are made as card-tex makes them (fitted inside a square and
// padded, or cropped; bottom row first) and the page is written in the form
// web/card-pictures.sh writes it, to the byte: pako deflates as zlib does.
(function () {
  'use strict';

  const SpriteSide = 128;        // the default sprite picture's side
  const StarSide = 64;           // the default star pictures' side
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
  // The largest picture today's phones show (their OpenGL's largest
  // texture); the files' 16-bit header could hold 65535.
  const PhoneSide = 4096;
  const LetterColour = 'rgb(255, 245, 219)';
  const EdgeColour = 'rgba(13, 8, 31, 0.85)';
  const GreetingPicture = 'Greeting.texa';
  const Begin = '<!-- pictures begin -->';
  const End = '<!-- pictures end -->';

  const version = document.querySelector('meta[name="card-version"]').content;
  const $ = (id) => document.getElementById(id);

  // ---- words: the sender's language (the first of the browser's languages
  // that web/words.json has), English otherwise, right to left where it is
  // written so. {name} in a word stands for what `values` names.
  const WordsTable = JSON.parse($('maker-words').textContent);
  const Words = (() => {
    const table = WordsTable.maker;
    const wanted = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || 'en'];
    let language = 'en';
    for (const tag of wanted) {
      const base = String(tag).toLowerCase().split('-')[0];
      if (table[base]) {
        language = base;
        break;
      }
    }
    return Object.assign({ language }, table.en, table[language]);
  })();
  function word(key, values = {}) {
    return Words[key].replace(/\{(\w+)\}/g, (found, name) => (name in values ? values[name] : found));
  }
  document.documentElement.lang = Words.language;
  document.documentElement.dir = Words.dir;
  for (const element of document.querySelectorAll('[data-words]')) element.textContent = word(element.dataset.words);
  for (const element of document.querySelectorAll('[data-words-title]')) element.title = word(element.dataset.wordsTitle);
  for (const element of document.querySelectorAll('[data-words-placeholder]'))
    element.placeholder = word(element.dataset.wordsPlaceholder);

  // ---- bytes

  function base64Bytes(text) {
    const binary = atob(text.trim());
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  function bytesBase64(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  }

  // A file the maker carries, deflated in the build.
  function carried(id) {
    const element = $(id);
    const size = Number(element.dataset.size);
    const bytes = fflate.inflateSync(base64Bytes(element.textContent), { out: new Uint8Array(size) });
    if (bytes.length !== size) throw new Error(`the maker's ${id} is damaged`);
    return bytes;
  }

  // ---- the card's page

  const page = new TextDecoder().decode(carried('card-page'));
  // The card's pictures in its order, as the page names them, then the
  // greeting, which a card may have.
  const PictureOrder = (() => {
    const line = /^<!-- picture files: ([A-Za-z0-9_. -]*) -->$/m.exec(page);
    if (!line) throw new Error('the carried page does not name its pictures');
    return line[1].split(' ').filter((name) => name !== '').concat([GreetingPicture]);
  })();
  const exe = carried('card-exe');
  const scr = carried('card-scr');
  const readme = carried('card-readme');
  const license = carried('card-license');

  // Where the pictures section's lines are in the page.
  function section(text) {
    const begin = text.indexOf('\n' + Begin + '\n');
    const end = text.indexOf('\n' + End + '\n');
    if (begin < 0 || end < begin) throw new Error('the carried page has no place for the pictures');
    return { inside: begin + Begin.length + 2, end: end + 1 };
  }

  // The default pictures, as the carried page holds them (deflated, with
  // their size).
  function defaultPictures() {
    const at = section(page);
    const pictures = new Map();
    const element = /<script type="application\/octet-stream" class="card-picture" data-name="([^"]+)"(?: data-size="(\d+)")?(?: data-cksum="[^"]*")?>([^<]*)<\/script>/g;
    for (const found of page.slice(at.inside, at.end).matchAll(element)) {
      const bytes = base64Bytes(found[3]);
      pictures.set(found[1], found[2] === undefined ? bytes
                                                    : fflate.inflateSync(bytes, { out: new Uint8Array(Number(found[2])) }));
    }
    return pictures;
  }

  // The greeting as a title: its lines joined by " · ", empty lines left out.
  function titleOf(text) {
    return text.split('\n').map((line) => line.replace(/\r$/, '')).filter((line) => line !== '').join(' · ');
  }

  // POSIX cksum (CRC-32, polynomial 0x04C11DB7, the length appended) of an
  // ASCII text, as coreutils' cksum prints it: the page checks each picture
  // by it.
  function cksum(text) {
    let crc = 0;
    const add = (byte) => {
      crc ^= byte << 24;
      for (let bit = 0; bit < 8; ++bit) crc = crc & 0x80000000 ? (crc << 1) ^ 0x04c11db7 : crc << 1;
      crc >>>= 0;
    };
    for (let i = 0; i < text.length; ++i) add(text.charCodeAt(i));
    for (let n = text.length; n > 0; n = Math.floor(n / 256)) add(n & 0xff);
    return ((~crc) >>> 0) + ' ' + text.length;
  }

  function escapeHtml(text) {
    return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
      .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
  }

  // The page of a card: the carried page with `pictures` (a Map of name to
  // bytes) in its pictures section, one element per picture in the card's
  // order, and, with a greeting, the greeting's text as its title. This is
  // the one place that writes the section, in the form web/card-pictures.sh
  // writes it.
  function cardPage(pictures, greeting) {
    const at = section(page);
    let head = page.slice(0, at.inside);
    if (greeting) {
      const title = escapeHtml(titleOf(greeting));
      head = head.replace(/^<title>.*<\/title>$/m, () => '<title>' + title + '</title>')
        .replace(/^(<meta (?:property="og:title"|name="twitter:title") )content=".*">$/gm,
                 (line, start) => start + 'content="' + title + '">');
    }
    let elements = '';
    for (const name of PictureOrder) {
      if (!pictures.has(name)) continue;
      const bytes = pictures.get(name);
      const data = bytesBase64(pako.deflateRaw(bytes, { level: 9, memLevel: 9 }));
      elements += `<script type="application/octet-stream" class="card-picture" data-name="${name}" ` +
                  `data-size="${bytes.length}" data-cksum="${cksum(data)}">` + data +
                  '<\/script>\n'; // <\/ keeps the maker's own element open
    }
    return head + elements + page.slice(at.end);
  }

  // ---- pictures

  function canvasOf(width, height) {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    return canvas;
  }

  // A picture file of the card from a canvas: width and height as two
  // little-endian 16-bit numbers, then the texels bottom row first, RGBA
  // (4) or RGB laid over black (3).
  function textureFile(canvas, bytesPerTexel, name) {
    const width = canvas.width, height = canvas.height;
    if (width > PhoneSide || height > PhoneSide)
      throw new Error(`${name}: the picture is ${width} x ${height}, larger than the ${PhoneSide} x ${PhoneSide} ` +
                      'that OpenGL can hold.');
    const rgba = canvas.getContext('2d').getImageData(0, 0, width, height).data;
    const file = new Uint8Array(4 + width * height * bytesPerTexel);
    file[0] = width & 255; file[1] = width >> 8; file[2] = height & 255; file[3] = height >> 8;
    let to = 4;
    for (let row = height - 1; row >= 0; --row) {
      for (let from = row * width * 4, last = from + width * 4; from < last; from += 4) {
        if (bytesPerTexel === 4) {
          file[to++] = rgba[from]; file[to++] = rgba[from + 1]; file[to++] = rgba[from + 2]; file[to++] = rgba[from + 3];
        } else {
          const a = rgba[from + 3];
          for (let c = 0; c < 3; ++c) file[to++] = Math.floor((rgba[from + c] * a + 127) / 255);
        }
      }
    }
    return file;
  }

  // Decodes a picture the person picked. The browser turns a photo upright
  // by its EXIF orientation (image-orientation: from-image, the default), so
  // the sizes are the upright ones. Only its header is read at first (the
  // image loaded, not drawn); a picture that `scaleFor(width, height)` says
  // is larger than needed is then decoded straight to the smaller size, so
  // that a camera's 100 megapixels never lie in memory whole.
  async function decodePicture(file, scaleFor) {
    const url = URL.createObjectURL(file);
    const unreadable = () => new Error(word('notPicture', { file: file.name }));
    const image = new Image();
    try {
      await new Promise((resolve, reject) => {
        image.onload = resolve;
        image.onerror = reject;
        image.src = url;
      });
    } catch (error) {
      URL.revokeObjectURL(url);
      throw unreadable();
    }
    const width = image.naturalWidth, height = image.naturalHeight;
    const scale = Math.min(1, scaleFor(width, height));
    if (scale < 1) {
      URL.revokeObjectURL(url);
      image.src = '';
      const smaller = await decodeSmaller(file, width, height, scale);
      if (smaller) return smaller;
      return decodePicture(file, () => 1);
    }
    try {
      await image.decode();
    } catch (error) {
      URL.revokeObjectURL(url);
      throw unreadable();
    }
    return { image, width, height, done: () => URL.revokeObjectURL(url) };
  }

  // The picture decoded at `scale` of its size or a little more, or null
  // where the browser cannot. WebCodecs' decoder decodes a JPEG at an eighth,
  // a quarter or half its size (the largest of those not above the size
  // asked for, so it is asked for twice the size): the whole picture is never
  // in memory. createImageBitmap's resizing is the next best; it may decode
  // the whole picture first, but it keeps no more than the small one.
  async function decodeSmaller(file, width, height, scale) {
    const sized = (s) => ({ width: Math.max(1, Math.round(width * s)), height: Math.max(1, Math.round(height * s)) });
    try {
      if (typeof ImageDecoder === 'function' && file.type && await ImageDecoder.isTypeSupported(file.type)) {
        const asked = sized(Math.min(1, 2 * scale));
        const decoder = new ImageDecoder({ data: file.stream(), type: file.type,
                                           desiredWidth: asked.width, desiredHeight: asked.height });
        try {
          const frame = (await decoder.decode()).image;
          if (frame.displayWidth >= sized(scale).width && frame.displayHeight >= sized(scale).height)
            return { image: frame, width: frame.displayWidth, height: frame.displayHeight, done: () => frame.close() };
          frame.close();
        } finally {
          decoder.close();
        }
      }
    } catch (error) {
      // createImageBitmap below.
    }
    if (typeof createImageBitmap !== 'function') return null;
    const size = sized(scale);
    try {
      const bitmap = await createImageBitmap(file, { resizeWidth: size.width, resizeHeight: size.height,
                                                     resizeQuality: 'high', imageOrientation: 'from-image' });
      if (bitmap.width === size.width && bitmap.height === size.height)
        return { image: bitmap, width: bitmap.width, height: bitmap.height, done: () => bitmap.close() };
      bitmap.close();
    } catch (error) {
      // The whole picture, as the caller decodes it.
    }
    return null;
  }

  // A picture of the card from a picked one, as card-tex from-png makes it:
  // square, the picture fitted inside and padded (transparent, which is
  // black in an RGB file), or cropped to fill the square.
  async function squarePicture(file, side, crop, bytesPerTexel, name) {
    // Decoded with the part it keeps at 8 times the side at most: halving
    // it down from there still counts every texel.
    const picture = await decodePicture(file, (w, h) => 8 * side / (crop ? Math.min(w, h) : Math.max(w, h)));
    try {
      const w = picture.width, h = picture.height;
      let sx = 0, sy = 0, sw = w, sh = h, dw = side, dh = side;
      if (crop) {
        const square = Math.min(w, h);
        sx = Math.floor((w - square) / 2);
        sy = Math.floor((h - square) / 2);
        sw = sh = square;
      } else if (w > h) {
        dh = Math.max(1, Math.round(h * side / w));
      } else if (h > w) {
        dw = Math.max(1, Math.round(w * side / h));
      }
      // Halved step by step first: one large step down would skip texels.
      let source = picture.image;
      while (sw >= 4 * dw && sh >= 4 * dh) {
        const half = canvasOf(Math.ceil(sw / 2), Math.ceil(sh / 2));
        const context = half.getContext('2d');
        context.imageSmoothingQuality = 'high';
        context.drawImage(source, sx, sy, sw, sh, 0, 0, half.width, half.height);
        source = half; sx = 0; sy = 0; sw = half.width; sh = half.height;
      }
      const canvas = canvasOf(side, side);
      const context = canvas.getContext('2d', { willReadFrequently: true });
      context.imageSmoothingQuality = 'high';
      context.drawImage(source, sx, sy, sw, sh, Math.floor((side - dw) / 2), Math.floor((side - dh) / 2), dw, dh);
      return textureFile(canvas, bytesPerTexel, 'Data/' + name);
    } finally {
      picture.done();
    }
  }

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

  function tooLong(fit) {
    return new Error(word('tooLong', { count: fit }));
  }

  // The greeting as the card's picture, in card-tex greeting's style: light
  // warm-white letters with a soft dark edge, every line centred, on a
  // transparent picture whose sides are powers of two. The browser's own
  // fonts draw it, right-to-left scripts and emoji included. A line too
  // long for the picture is wrapped; the letters are drawn smaller only
  // where that keeps them readable on the card, and a greeting that cannot
  // be is refused with the sentence card-tex gives.
  function greetingPicture(text) {
    const paragraphs = text.split('\n');
    const measure = canvasOf(1, 1).getContext('2d');
    const font = (size) => `bold ${size}px sans-serif`;
    const edgeOf = (size) => Math.max(1, Math.round(size / 14));
    const marginOf = (size) => 3 * edgeOf(size) + 2;
    const lineHeightOf = (size) => Math.round(size * 1.3);
    measure.font = font(GreetingLetters);
    const capital = (measure.measureText('H').actualBoundingBoxAscent || 0.7 * GreetingLetters) / GreetingLetters;
    const widthOf = (line) => Math.ceil(measure.measureText(line).width);

    let size = 0, lines = null, width = 0, height = 0;
    for (let tried = GreetingLetters; tried >= GreetingSmallest && !lines; --tried) {
      const margin = marginOf(tried);
      measure.font = font(tried);
      const limit = GreetingWidest - 2 * margin;
      // At least as many lines as the widths take: most sizes are passed
      // over on this alone.
      const least = paragraphs.reduce((n, p) => n + Math.max(1, Math.ceil(widthOf(p) / limit)), 0);
      const leastHeight = powerOfTwoAtLeast(least * lineHeightOf(tried) + 2 * margin, 4);
      if (leastHeight > GreetingHighest ||
          capital * tried * scaleOnCard(GreetingWidest, leastHeight) < ReadableCapital) continue;
      const wrapped = paragraphs.flatMap((p) => (p === '' ? [''] : wrapEvenly(p, limit, widthOf)));
      const w = Math.min(GreetingWidest, powerOfTwoAtLeast(Math.max(1, ...wrapped.map(widthOf)) + 2 * margin, 64));
      const h = powerOfTwoAtLeast(wrapped.length * lineHeightOf(tried) + 2 * margin, 4);
      if (h <= GreetingHighest && capital * tried * scaleOnCard(w, h) >= ReadableCapital) {
        size = tried; lines = wrapped; width = w; height = h;
      }
    }
    if (!lines) {
      // About how many characters of this greeting's average width fit, at
      // the best of the picture sizes it could have.
      measure.font = font(GreetingLetters);
      const characters = Math.max(1, graphemes(text.replace(/\n/g, '')).length);
      const average = Math.max(0.05, widthOf(text.replace(/\n/g, '')) / characters / GreetingLetters);
      let fit = 0;
      for (let w = 64; w <= GreetingWidest; w *= 2) {
        for (let h = 4; h <= GreetingHighest; h *= 2) {
          const least = Math.max(GreetingSmallest, Math.ceil(ReadableCapital / (capital * scaleOnCard(w, h))));
          if (least > GreetingLetters) continue;
          const rows = Math.floor((h - 2 * marginOf(least)) / lineHeightOf(least));
          // Lines are cut between words, so a line is about a tenth short of full.
          const across = Math.floor(0.9 * (w - 2 * marginOf(least)) / (average * least));
          fit = Math.max(fit, rows * across);
        }
      }
      throw tooLong(fit > 50 ? fit - fit % 10 : fit);
    }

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
    return textureFile(canvas, 4, 'Data/' + GreetingPicture);
  }

  // Characters of `text` that no font here has. The browser draws each as
  // its missing glyph, which looks like no other character, so each is
  // drawn beside a code point that no font has (U+0378, never assigned) and
  // is missing when it looks the same. Spaces, marks and joiners, which
  // draw nothing by themselves, are not asked about.
  const glyphs = canvasOf(96, 96).getContext('2d', { willReadFrequently: true });
  function glyphOf(character) {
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

  // ---- what the person picked

  const defaults = defaultPictures();
  const made = new Map();    // the person's pictures by file name
  let greeting = '';         // the greeting's text, as Greeting.txt holds it
  const status = $('status');

  function say(text) {
    status.textContent = text;
  }

  function cardPictures() {
    const pictures = new Map();
    for (const name of PictureOrder) {
      if (made.has(name)) pictures.set(name, made.get(name));
      else if (defaults.has(name)) pictures.set(name, defaults.get(name));
    }
    return pictures;
  }

  function currentPage() {
    return cardPage(cardPictures(), greeting);
  }

  // ---- the preview: the card as it will be saved, playing

  const preview = $('preview');
  let previewUrl = null;

  function showPreview() {
    const url = URL.createObjectURL(new Blob([currentPage()], { type: 'text/html' }));
    const old = previewUrl;
    previewUrl = url;
    preview.src = url;
    if (old) setTimeout(() => URL.revokeObjectURL(old), 10000);
  }

  // On a touch screen a cover over the preview takes the swipes, which then
  // scroll the maker (the card itself takes every touch), and a tap on it
  // shows the card full screen, where it has the touches.
  if (window.matchMedia('(pointer: coarse)').matches) {
    const cover = $('preview-touch');
    cover.hidden = false;
    cover.addEventListener('click', () => {
      const full = preview.requestFullscreen || preview.webkitRequestFullscreen;
      if (full) full.call(preview);
    });
  }

  // Each change makes its picture and then the preview; a change that ends
  // after a later one is dropped. What `make` returns is said.
  const turns = new Map();
  async function change(what, make) {
    const turn = (turns.get(what) || 0) + 1;
    turns.set(what, turn);
    try {
      const notice = await make(() => turns.get(what) === turn);
      if (turns.get(what) !== turn) return;
      say(notice || '');
      showPreview();
    } catch (error) {
      if (turns.get(what) === turn) say(error.message);
    }
  }

  // A picked file that is not a picture leaves the card as it was, and its
  // field shows again the file the card has (or none), not the bad one.
  const kept = new Map();    // the file each field's picture was made from
  async function pictureOf(input, current, make) {
    try {
      const texture = await make();
      if (current()) kept.set(input, input.files[0] || null);
      return texture;
    } catch (error) {
      if (current()) {
        const files = new DataTransfer();
        if (kept.get(input)) files.items.add(kept.get(input));
        input.files = files.files;
      }
      throw error;
    }
  }

  const photo = $('photo');
  const crop = $('crop');
  async function photoChanged() {
    const file = photo.files[0];
    await change('photo', async (current) => {
      const texture = await pictureOf(photo, current,
                                      async () => (file ? squarePicture(file, SpriteSide, crop.checked, 4, 'Pumaro.texa') : null));
      if (!current()) return;
      if (texture) made.set('Pumaro.texa', texture);
      else made.delete('Pumaro.texa');
    });
  }
  photo.addEventListener('change', photoChanged);
  crop.addEventListener('change', () => { if (photo.files[0]) photoChanged(); });

  for (const input of document.querySelectorAll('input[data-picture]')) {
    input.addEventListener('change', () => change(input.dataset.picture, async (current) => {
      const file = input.files[0];
      const texture = await pictureOf(input, current,
                                      async () => (file ? squarePicture(file, StarSide, false, 3, input.dataset.picture) : null));
      if (!current()) return;
      if (texture) made.set(input.dataset.picture, texture);
      else made.delete(input.dataset.picture);
    }));
  }

  const greetingField = $('greeting');
  let typing = null;
  let refused = ''; // why the greeting typed last cannot be on the card
  function greetingChanged() {
    clearTimeout(typing);
    typing = null;
    const text = greetingField.value.replace(/\r\n?/g, '\n').trim();
    if (text === greeting) return;
    change('greeting', async () => {
      // A character no font here has would be drawn as a box: it is left
      // out of the picture, and the person is told which.
      const missing = missingCharacters(text);
      const drawn = missing.length ? Array.from(text).filter((c) => !missing.includes(c)).join('') : text;
      let picture = null;
      try {
        picture = drawn.trim() ? greetingPicture(drawn) : null;
      } catch (error) {
        refused = error.message; // the card keeps the greeting before, and is not saved
        throw error;
      }
      refused = '';
      greeting = text;
      if (picture) made.set(GreetingPicture, picture);
      else made.delete(GreetingPicture);
      if (missing.length) return word('noFont', { characters: missing.join('') });
    });
  }
  // The preview follows the typing once it pauses.
  greetingField.addEventListener('input', () => {
    clearTimeout(typing);
    typing = setTimeout(greetingChanged, 700);
  });
  greetingField.addEventListener('change', greetingChanged);

  // ---- saving

  function save(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // What was typed last counts even if the pause has not come yet; a card
  // whose greeting was refused is not saved (false, and the refusal said).
  function settle() {
    if (typing !== null) greetingChanged();
    if (refused) say(refused);
    return !refused;
  }

  // With the still picture of this card that the page shows where scripts
  // do not run (clip.js draws it).
  async function pageFile() {
    const text = await CardClip.withStill(currentPage(), cardPictures());
    return new File([text], 'newyear-card.html', { type: 'text/html' });
  }

  $('save-page').addEventListener('click', async () => {
    if (!settle()) return;
    save(await pageFile(), 'newyear-card.html');
    say(word('savedPage'));
  });

  // A phone's share sheet, where the browser can share files.
  const share = $('share-page');
  if (navigator.canShare && navigator.canShare({ files: [new File([''], 'newyear-card.html', { type: 'text/html' })] })) {
    share.hidden = false;
    share.addEventListener('click', async () => {
      if (!settle()) return;
      try {
        await navigator.share({ files: [await pageFile()], title: greeting ? titleOf(greeting) : word('shareTitle') });
      } catch (error) {
        if (error.name !== 'AbortError') say(word('notShared', { error: error.message }));
      }
    });
  }

  // The zip's README.txt in the sender's language: the build's own in
  // English, otherwise the table's paragraphs laid out as the build's (its
  // title line and rule, headings underlined, lines of at most 72 characters
  // where the words are spaced, Windows line ends), in UTF-8 with a byte
  // order mark, by which Notepad knows it.
  function readmeFile() {
    const paragraphs = WordsTable.readme[Words.language];
    if (!paragraphs) return readme;
    const built = new TextDecoder().decode(readme).split('\r\n');
    const lines = [built[0], built[1]];
    for (const paragraph of paragraphs) {
      lines.push('');
      if (paragraph.startsWith('# ')) {
        const heading = paragraph.slice(2);
        lines.push(heading, '-'.repeat(Array.from(heading).length));
        continue;
      }
      let line = '';
      for (const piece of paragraph.split(' ')) {
        if (line && Array.from(line + ' ' + piece).length > 72) {
          lines.push(line);
          line = piece;
        } else {
          line = line ? line + ' ' + piece : piece;
        }
      }
      lines.push(line);
    }
    return new TextEncoder().encode('\ufeff' + lines.join('\r\n') + '\r\n');
  }

  // The Windows zip, laid out as the build's package: one folder with
  // newyear-card.exe, newyear-card.scr, README.txt, LICENSE.txt and Data/.
  $('save-windows').addEventListener('click', () => {
    if (!settle()) return;
    const folder = `newyear-card-${version}-win32/`;
    const files = {};
    files[folder + 'newyear-card.exe'] = exe;
    files[folder + 'newyear-card.scr'] = scr;
    files[folder + 'README.txt'] = readmeFile();
    files[folder + 'LICENSE.txt'] = license;
    files[folder + 'Data/'] = new Uint8Array(0);
    for (const [name, bytes] of cardPictures()) files[folder + 'Data/' + name] = bytes;
    if (greeting) files[folder + 'Data/Greeting.txt'] = new TextEncoder().encode(greeting);
    const zip = fflate.zipSync(files, { level: 9 });
    save(new Blob([zip], { type: 'application/zip' }), `newyear-card-${version}-win32.zip`);
    say(word('savedWindows', { zip: `newyear-card-${version}-win32.zip` }));
  });

  // What the video controls (clip-controls.js) use.
  window.CardMakerParts = { page, carried, cardPictures, settle, save, say, word };

  // What the browser kept in the fields (after going back to the page) counts.
  if (greetingField.value) greetingChanged();
  if (photo.files[0]) photoChanged();
  showPreview();
})();
