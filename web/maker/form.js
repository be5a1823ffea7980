// The card maker's form: a person's photo, greeting, choice of sound and star
// pictures become
// their own card, played at once in the preview and saved as the one-file
// page or as the Windows zip. It all happens in this page: nothing is sent
// anywhere. The pictures are made as card-tex makes them (pictures.js,
// greeting.js) and the page is written as web/card-pictures.sh writes it
// (page.js).
'use strict';

const { base64Bytes } = require('./bytes.js');
const { wordsFor, wordOf } = require('./words.js');
const { pageWriter, titleOf } = require('./page.js');
const { squarePicture } = require('./pictures.js');
const { greetingPicture, missingCharacters } = require('./greeting.js');
const { readmeIn, windowsZip } = require('./zip.js');

const SpriteSide = 128;        // the default sprite picture's side
const StarSide = 64;           // the default star pictures' side

const version = document.querySelector('meta[name="card-version"]').content;
const $ = (id) => document.getElementById(id);

// What a card holds (card/pictures.txt and card/files.txt): a picture by
// the texture it becomes, a file by its key.
const Tables = JSON.parse($('card-tables').textContent);
function pictureFor(texture) {
  const row = Tables.pictures.find((picture) => picture.texture === texture);
  if (!row) throw new Error(`the card has no picture for the texture ${texture}`);
  return { name: row.name, bytesPerTexel: row.kind === 'RGBA' ? 4 : 3 };
}
const GreetingPicture = pictureFor('greeting').name;

// ---- words: the sender's language, right to left where it is written so.
const WordsTable = JSON.parse($('maker-words').textContent);
const Words = wordsFor(WordsTable.maker,
                       navigator.languages && navigator.languages.length ? navigator.languages
                                                                         : [navigator.language || 'en']);
const word = wordOf(Words);
document.documentElement.lang = Words.language;
document.documentElement.dir = Words.dir;
for (const element of document.querySelectorAll('[data-words]')) element.textContent = word(element.dataset.words);
for (const element of document.querySelectorAll('[data-words-title]')) element.title = word(element.dataset.wordsTitle);
for (const element of document.querySelectorAll('[data-words-placeholder]'))
  element.placeholder = word(element.dataset.wordsPlaceholder);

// A file the maker carries, deflated in the build.
function carried(id) {
  const element = $(id);
  const size = Number(element.dataset.size);
  const bytes = fflate.inflateSync(base64Bytes(element.textContent), { out: new Uint8Array(size) });
  if (bytes.length !== size) throw new Error(`the maker's ${id} is damaged`);
  return bytes;
}

const page = new TextDecoder().decode(carried('card-page'));
const writer = pageWriter(page, { fflate, pako },
                         Tables.pictures.filter((picture) => picture.needs === 'optional').map((picture) => picture.name));
// What the zip holds beside the card, in its order, by key.
const beside = Tables.files.filter((file) => file.place === 'zip')
  .map((file) => ({ ...file, bytes: carried(`zip-${file.key}`) }));

// ---- what the person picked

const made = new Map();    // the person's pictures by file name
let greeting = '';         // the greeting's text, as Greeting.txt holds it
let sound = 'none';        // the choice of sound, as Sound.txt names it
const status = $('status');

function say(text) {
  status.textContent = text;
}

function cardPictures() {
  const pictures = new Map();
  for (const name of writer.order) {
    if (made.has(name)) pictures.set(name, made.get(name));
    else if (writer.defaults.has(name)) pictures.set(name, writer.defaults.get(name));
  }
  return pictures;
}

function currentPage() {
  return writer.write(cardPictures(), greeting, sound);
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
// shows the card full screen, where it has the touches. The tap is the
// card's first touch too (its sound starts with it), told to the card's
// page as a message: the page may be of another origin (an opaque one
// when the maker is opened from a file), and the browser lets a frame
// with autoplay allowed sound from a gesture in the page around it.
if (window.matchMedia('(pointer: coarse)').matches) {
  const cover = $('preview-touch');
  cover.hidden = false;
  cover.addEventListener('click', () => {
    const full = preview.requestFullscreen || preview.webkitRequestFullscreen;
    if (full) full.call(preview);
    if (preview.contentWindow) preview.contentWindow.postMessage('cardGesture', '*');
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

// The picture of `texture` (`side` by `side`, fitted or cropped) from the
// file picked in `input`, or none when no file is picked, made the card's;
// a later change wins.
function pictureChanged(input, texture, { side, crop }) {
  const { name, bytesPerTexel } = pictureFor(texture);
  return change(name, async (current) => {
    const file = input.files[0];
    const bytes = await pictureOf(input, current, async () => (file ? squarePicture(file, {
      side, crop, bytesPerTexel, name, unreadable: () => new Error(word('notPicture', { file: file.name })),
    }) : null));
    if (!current()) return;
    if (bytes) made.set(name, bytes);
    else made.delete(name);
  });
}

const photo = $('photo');
const crop = $('crop');
const photoChanged = () => pictureChanged(photo, 'sprite', { side: SpriteSide, crop: crop.checked });
photo.addEventListener('change', photoChanged);
crop.addEventListener('change', () => { if (photo.files[0]) photoChanged(); });

for (const input of document.querySelectorAll('input[data-texture]'))
  input.addEventListener('change', () => pictureChanged(input, input.dataset.texture, { side: StarSide, crop: false }));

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
      picture = drawn.trim() ? greetingPicture(drawn, {
        name: GreetingPicture, tooLong: (count) => new Error(word('tooLong', { count })),
      }) : null;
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

// The choice of sound: the preview plays it (from the person's first tap
// or key on it, as browsers allow), and the page, the zip and the video
// carry it.
const soundChoices = document.querySelectorAll('input[name="sound"]');
function soundChanged() {
  const chosen = Array.from(soundChoices).find((choice) => choice.checked);
  if (!chosen || chosen.value === sound) return;
  change('sound', async () => { sound = chosen.value; });
}
for (const choice of soundChoices) choice.addEventListener('change', soundChanged);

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

// The Windows zip, with README.txt in the sender's language (the build's
// own in English), and the card's files besides its pictures that the
// sender gave (by their keys in card/files.txt): the greeting's text, and
// the choice of sound as scripts/pack --sound writes it.
$('save-windows').addEventListener('click', () => {
  if (!settle()) return;
  const paragraphs = WordsTable.readme[Words.language];
  const zipped = new Map(beside.map((file) => [file.name, file.key === 'readme' && paragraphs
    ? readmeIn(file.bytes, paragraphs) : file.bytes]));
  const given = { greeting, sound: sound + '\n' };
  const data = cardPictures();
  for (const file of Tables.files)
    if (file.place === 'Data' && given[file.key]) data.set(file.name, new TextEncoder().encode(given[file.key]));
  const zip = windowsZip({ version, beside: zipped, data }, fflate);
  save(new Blob([zip.bytes], { type: 'application/zip' }), zip.name);
  say(word('savedWindows', { zip: zip.name }));
});

// What the video controls (clip-controls.js) use.
window.CardMakerParts = { page, carried, cardPictures, sound: () => sound, settle, save, say, word };

// What the browser kept in the fields (after going back to the page) counts.
if (greetingField.value) greetingChanged();
if (photo.files[0]) photoChanged();
const keptSound = Array.from(soundChoices).find((choice) => choice.checked);
if (keptSound) sound = keptSound.value;
showPreview();
