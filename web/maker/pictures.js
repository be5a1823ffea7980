// Pictures in the card's own format, from a canvas or from a picture the
// sender picked, as card-tex makes them: width and height as two
// little-endian 16-bit numbers, then the texels bottom row first, RGBA (4
// bytes a texel) or RGB laid over black (3). A picked picture is fitted
// inside a square and padded with transparency (black in an RGB file), or
// cropped to fill it.
'use strict';

// The largest picture today's phones show (their OpenGL's largest
// texture); the files' 16-bit header could hold 65535.
const PhoneSide = 4096;

function canvasOf(width, height) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

// A picture larger than phones show is refused, named by `name`.
function refuseLarger(width, height, name) {
  if (width > PhoneSide || height > PhoneSide)
    throw new Error(`${name}: the picture is ${width} x ${height}, larger than the ${PhoneSide} x ${PhoneSide} ` +
                    'that OpenGL can hold.');
}

// The card's file of a width x height picture whose texels are `rgba`, top
// row first (as a canvas gives them).
function textureBytes(rgba, width, height, bytesPerTexel, name) {
  refuseLarger(width, height, name);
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

function textureFile(canvas, bytesPerTexel, name) {
  const width = canvas.width, height = canvas.height;
  refuseLarger(width, height, name);
  return textureBytes(canvas.getContext('2d').getImageData(0, 0, width, height).data, width, height, bytesPerTexel, name);
}

// Where a width x height picture goes in a square of `side`: the part of it
// taken (sx, sy, sw, sh) and the size it is drawn at (dw, dh), centred.
// Fitted, the longer side fills the square; cropped, the middle square of
// the picture fills it.
function squareLayout(width, height, side, crop) {
  let sx = 0, sy = 0, sw = width, sh = height, dw = side, dh = side;
  if (crop) {
    const square = Math.min(width, height);
    sx = Math.floor((width - square) / 2);
    sy = Math.floor((height - square) / 2);
    sw = sh = square;
  } else if (width > height) {
    dh = Math.max(1, Math.round(height * side / width));
  } else if (height > width) {
    dw = Math.max(1, Math.round(width * side / height));
  }
  return { sx, sy, sw, sh, dw, dh };
}

// Decodes a picture the person picked. The browser turns a photo upright
// by its EXIF orientation (image-orientation: from-image, the default), so
// the sizes are the upright ones. Only its header is read at first (the
// image loaded, not drawn); a picture that `scaleFor(width, height)` says
// is larger than needed is then decoded straight to the smaller size, so
// that a camera's 100 megapixels never lie in memory whole. `unreadable`
// is the error for a file that is not a picture.
async function decodePicture(file, scaleFor, unreadable) {
  const url = URL.createObjectURL(file);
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
    return decodePicture(file, () => 1, unreadable);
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

// The card's picture `name` of side x side from a picked file, as card-tex
// from-png makes it (squareLayout). `unreadable` is the error for a file
// that is not a picture.
async function squarePicture(file, { side, crop, bytesPerTexel, name, unreadable }) {
  // Decoded with the part it keeps at 8 times the side at most: halving
  // it down from there still counts every texel.
  const picture = await decodePicture(file, (w, h) => 8 * side / (crop ? Math.min(w, h) : Math.max(w, h)), unreadable);
  try {
    let { sx, sy, sw, sh, dw, dh } = squareLayout(picture.width, picture.height, side, crop);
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

module.exports = { PhoneSide, canvasOf, textureBytes, textureFile, squareLayout, squarePicture };
