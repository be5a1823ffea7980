// The card maker: a person's photo, greeting and star pictures become their
// own card, played at once in the preview and saved as the one-file page or
// as the Windows zip. It all happens in this page: nothing is sent anywhere.
// The pictures are made as card-tex makes them (fitted inside a square and
// padded, or cropped; bottom row first) and the page is written in the form
// web/card-pictures.sh writes it.
(function () {
  'use strict';

  const SpriteSide = 128;        // the default sprite picture's side
  const StarSide = 64;           // the default star pictures' side
  const GreetingWidest = 1024;   // the greeting picture's widest (a power of two)
  const GreetingLetters = 64;    // pixels to the em, less when a line is too long
  const GreetingSmallest = 8;
  const LetterColour = 'rgb(255, 245, 219)';
  const EdgeColour = 'rgba(13, 8, 31, 0.85)';
  const GreetingPicture = 'Greeting.texa';
  const Begin = '<!-- pictures begin -->';
  const End = '<!-- pictures end -->';

  const version = document.querySelector('meta[name="card-version"]').content;
  const $ = (id) => document.getElementById(id);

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
  const readme = carried('card-readme');
  const license = carried('card-license');

  // Where the pictures section's lines are in the page.
  function section(text) {
    const begin = text.indexOf('\n' + Begin + '\n');
    const end = text.indexOf('\n' + End + '\n');
    if (begin < 0 || end < begin) throw new Error('the carried page has no place for the pictures');
    return { inside: begin + Begin.length + 2, end: end + 1 };
  }

  // The default pictures, as the carried page holds them.
  function defaultPictures() {
    const at = section(page);
    const pictures = new Map();
    const element = /<script type="application\/octet-stream" class="card-picture" data-name="([^"]+)"(?: data-cksum="[^"]*")?>([^<]*)<\/script>/g;
    for (const found of page.slice(at.inside, at.end).matchAll(element))
      pictures.set(found[1], base64Bytes(found[2]));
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
      const data = bytesBase64(pictures.get(name));
      elements += `<script type="application/octet-stream" class="card-picture" data-name="${name}" ` +
                  `data-cksum="${cksum(data)}">` + data + '<\/script>\n'; // <\/ keeps the maker's own element open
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
  function textureFile(canvas, bytesPerTexel) {
    const width = canvas.width, height = canvas.height;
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
  // the sizes are the upright ones.
  async function decodePicture(file) {
    const url = URL.createObjectURL(file);
    const image = new Image();
    image.src = url;
    try {
      await image.decode();
    } catch (error) {
      URL.revokeObjectURL(url);
      throw new Error(`"${file.name}" is not a picture this browser can read.`);
    }
    return { image, width: image.naturalWidth, height: image.naturalHeight, done: () => URL.revokeObjectURL(url) };
  }

  // A picture of the card from a picked one, as card-tex from-png makes it:
  // square, the picture fitted inside and padded (transparent, which is
  // black in an RGB file), or cropped to fill the square.
  async function squarePicture(file, side, crop, bytesPerTexel) {
    const picture = await decodePicture(file);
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
      return textureFile(canvas, bytesPerTexel);
    } finally {
      picture.done();
    }
  }

  function powerOfTwoAtLeast(n, least) {
    let p = least;
    while (p < n) p *= 2;
    return p;
  }

  // The greeting as the card's picture, in card-tex greeting's style: light
  // warm-white letters with a soft dark edge, every line centred, on a
  // transparent picture whose sides are powers of two. The browser's own
  // fonts draw it, right-to-left scripts and emoji included.
  function greetingPicture(text) {
    const lines = text.split('\n');
    const measure = canvasOf(1, 1).getContext('2d');
    const font = (size) => `bold ${size}px sans-serif`;
    const edgeOf = (size) => Math.max(1, Math.round(size / 14));
    const widest = (size) => {
      measure.font = font(size);
      return Math.max(1, ...lines.map((line) => Math.ceil(measure.measureText(line).width)));
    };
    let size = GreetingLetters;
    let margin = 3 * edgeOf(size) + 2;
    if (widest(size) + 2 * margin > GreetingWidest) {
      size = Math.max(GreetingSmallest, Math.floor(size * (GreetingWidest - 2 * margin) / widest(size)));
      margin = 3 * edgeOf(size) + 2;
    }
    const lineHeight = Math.round(size * 1.3);
    const width = Math.min(GreetingWidest, powerOfTwoAtLeast(widest(size) + 2 * margin, 64));
    const height = powerOfTwoAtLeast(lines.length * lineHeight + 2 * margin, 4);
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
    return textureFile(canvas, 4);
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

  // Each change makes its picture and then the preview; a change that ends
  // after a later one is dropped.
  const turns = new Map();
  async function change(what, make) {
    const turn = (turns.get(what) || 0) + 1;
    turns.set(what, turn);
    try {
      await make(() => turns.get(what) === turn);
      if (turns.get(what) !== turn) return;
      say('');
      showPreview();
    } catch (error) {
      if (turns.get(what) === turn) say(error.message);
    }
  }

  const photo = $('photo');
  const crop = $('crop');
  async function photoChanged() {
    const file = photo.files[0];
    await change('photo', async (current) => {
      const texture = file ? await squarePicture(file, SpriteSide, crop.checked, 4) : null;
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
      const texture = file ? await squarePicture(file, StarSide, false, 3) : null;
      if (!current()) return;
      if (texture) made.set(input.dataset.picture, texture);
      else made.delete(input.dataset.picture);
    }));
  }

  const greetingField = $('greeting');
  let typing = null;
  function greetingChanged() {
    clearTimeout(typing);
    typing = null;
    const text = greetingField.value.replace(/\r\n?/g, '\n').trim();
    if (text === greeting) return;
    change('greeting', async () => {
      greeting = text;
      if (text) made.set(GreetingPicture, greetingPicture(text));
      else made.delete(GreetingPicture);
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

  // What was typed last counts even if the pause has not come yet.
  function settle() {
    if (typing !== null) greetingChanged();
  }

  // With the still picture of this card that the page shows where scripts
  // do not run (clip.js draws it).
  async function pageFile() {
    const text = await CardClip.withStill(currentPage(), cardPictures());
    return new File([text], 'newyear-card.html', { type: 'text/html' });
  }

  $('save-page').addEventListener('click', async () => {
    settle();
    save(await pageFile(), 'newyear-card.html');
    say('Saved newyear-card.html: send it to anyone, it opens in a web browser.');
  });

  // A phone's share sheet, where the browser can share files.
  const share = $('share-page');
  if (navigator.canShare && navigator.canShare({ files: [new File([''], 'newyear-card.html', { type: 'text/html' })] })) {
    share.hidden = false;
    share.addEventListener('click', async () => {
      settle();
      try {
        await navigator.share({ files: [await pageFile()], title: greeting ? titleOf(greeting) : 'Happy New Year!' });
      } catch (error) {
        if (error.name !== 'AbortError') say('The card could not be shared: ' + error.message);
      }
    });
  }

  // The Windows zip, laid out as the build's package: one folder with
  // newyear-card.exe, README.txt, LICENSE.txt and Data/.
  $('save-windows').addEventListener('click', () => {
    settle();
    const folder = `newyear-card-${version}-win32/`;
    const files = {};
    files[folder + 'newyear-card.exe'] = exe;
    files[folder + 'README.txt'] = readme;
    files[folder + 'LICENSE.txt'] = license;
    files[folder + 'Data/'] = new Uint8Array(0);
    for (const [name, bytes] of cardPictures()) files[folder + 'Data/' + name] = bytes;
    if (greeting) files[folder + 'Data/Greeting.txt'] = new TextEncoder().encode(greeting);
    const zip = fflate.zipSync(files, { level: 9 });
    save(new Blob([zip], { type: 'application/zip' }), `newyear-card-${version}-win32.zip`);
    say(`Saved newyear-card-${version}-win32.zip: your friend unpacks it and double-clicks newyear-card.exe.`);
  });

  // What the video controls (clip-controls.js) use.
  window.CardMakerParts = { page, carried, cardPictures, settle, save, say };

  // What the browser kept in the fields (after going back to the page) counts.
  if (greetingField.value) greetingChanged();
  if (photo.files[0]) photoChanged();
  showPreview();
})();
