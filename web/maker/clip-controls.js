// The maker's video controls: the shape and length of the clip, "Save as
// video" and, where the browser can share files, "Share as video", with a
// progress bar and Cancel while the clip is made (the preview stands still
// meanwhile). The clip carries the card's sound when the sender chose one,
// as this browser can encode it; what it could not do is said beside the
// clip's own message. Uses what the maker hands over in window.CardMakerParts and
// the clip maker in window.CardClip.
(function () {
  'use strict';

  const parts = window.CardMakerParts;
  const word = parts.word;
  const $ = (id) => document.getElementById(id);
  const shape = $('video-shape');
  const length = $('video-seconds');
  const saveVideo = $('save-video');
  const shareVideo = $('share-video');
  const progress = $('video-progress');
  const bar = $('video-bar');
  const done = $('video-done');
  const cancel = $('video-cancel');
  const VideoName = 'newyear-card.mp4';

  for (let seconds = CardClip.ShortestSeconds; seconds <= CardClip.LongestSeconds; seconds += 5) {
    const option = document.createElement('option');
    option.value = String(seconds);
    option.textContent = word('seconds', { seconds });
    option.selected = seconds === 10;
    length.appendChild(option);
  }

  // A test may ask for a smaller or shorter clip than the choices give:
  // window.cardClipTest = { width, height, seconds }, each optional.
  function clipSize() {
    const asked = window.cardClipTest || {};
    const size = CardClip.Shapes[shape.value];
    return { width: asked.width || size.width, height: asked.height || size.height,
             seconds: asked.seconds || Number(length.value) };
  }

  let making = false;
  let cancelled = false;
  const buttons = [saveVideo, shareVideo, $('save-page'), $('share-page'), $('save-windows')];

  function showProgress(framesDone, frames) {
    bar.max = frames;
    bar.value = framesDone;
    const seconds = (n) => (n / CardClip.FramesPerSecond).toFixed(1);
    done.textContent = word('videoDone', { done: seconds(framesDone), all: seconds(frames) });
  }

  // What the sender is told about the last clip's sound, or ''.
  let soundNote = '';
  const withNote = (text) => [text, soundNote].filter((part) => part).join(' ');

  // The clip of the card as it is now, or null when none was made (the
  // reason said on the page).
  async function makeClip() {
    if (making) return null;
    if (!parts.settle()) return null;
    const size = clipSize();
    // The clip maker's reason is always that this browser cannot encode
    // the clip: said in the sender's words.
    if (await CardClip.cannotMake(size.width, size.height)) {
      parts.say(word('noVideo'));
      $('save-page').focus();
      return null;
    }
    const sound = parts.sound();
    const soundTrack = await CardClip.soundTrack(sound);
    soundNote = soundTrack.note ? word(soundTrack.note) : '';
    making = true;
    cancelled = false;
    for (const button of buttons) button.disabled = true;
    progress.hidden = false;
    showProgress(0, Math.round(size.seconds * CardClip.FramesPerSecond));
    parts.say(word('makingVideo'));
    // The preview stands still (a page not shown draws nothing) while the
    // clip takes the device's time.
    const preview = $('preview');
    preview.style.display = 'none';
    try {
      const clip = await CardClip.make({
        pageText: parts.page, mediabunny: () => parts.carried('card-mediabunny'), pictures: parts.cardPictures(), width: size.width, height: size.height,
        seconds: size.seconds, sound, soundCodec: soundTrack.codec, progress: showProgress, cancelled: () => cancelled,
      });
      return new File([clip.blob], VideoName, { type: 'video/mp4' });
    } catch (error) {
      parts.say(error instanceof CardClip.Cancelled ? word('videoCancelled')
                                                    : word('videoNotMade', { error: error.message }));
      return null;
    } finally {
      making = false;
      progress.hidden = true;
      preview.style.display = '';
      for (const button of buttons) button.disabled = false;
    }
  }

  cancel.addEventListener('click', () => { cancelled = true; });

  saveVideo.addEventListener('click', async () => {
    const file = await makeClip();
    if (!file) return;
    parts.save(file, VideoName);
    parts.say(withNote(word('savedVideo', { file: VideoName })));
  });

  // Sharing needs a fresh tap: making the clip takes longer than the
  // browser lets a tap count, so the made clip waits for one more.
  const canShareVideo = navigator.canShare &&
    navigator.canShare({ files: [new File([''], VideoName, { type: 'video/mp4' })] });
  if (canShareVideo) {
    shareVideo.hidden = false;
    let made = null;
    const shareMade = async () => {
      try {
        await navigator.share({ files: [made] });
        made = null;
        shareVideo.textContent = word('shareVideo');
        parts.say(withNote(''));
      } catch (error) {
        if (error.name === 'NotAllowedError') {
          shareVideo.textContent = word('shareTheVideo');
          parts.say(withNote(word('videoReady')));
        } else if (error.name !== 'AbortError') {
          parts.say(word('videoNotShared', { error: error.message }));
        }
      }
    };
    shareVideo.addEventListener('click', async () => {
      if (!made) made = await makeClip();
      if (made) await shareMade();
    });
    // A change to the card makes the waiting clip old.
    document.getElementById('maker').addEventListener('input', () => {
      made = null;
      shareVideo.textContent = word('shareVideo');
    });
  }
})();
