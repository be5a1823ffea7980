// The card as a video clip, made in this page: the card's own program draws
// the frames one at a time on a canvas of the clip's size, at exactly 1/30 s
// of the card's time each from its start (never the wall clock), so the clip
// is the same on every device and its frames are card-render's frames of the
// same card. Each frame goes to the browser's H.264 encoder (WebCodecs) as it
// is drawn, and, when the sender chose sound, the samples the card made for
// that frame go to its audio encoder (AAC, or Opus where the browser encodes
// no AAC); mediabunny puts both into an MP4 held in memory. Nothing is sent
// anywhere. The same drawing gives the still
// picture a saved page shows where scripts do not run. Provides
// window.CardClip.
(function () {
  'use strict';

  const FramesPerSecond = 30;
  const KeyFrameEvery = 2 * FramesPerSecond;
  // H.264 High profile, level 4.0: 1080p at 30 frames/s in either shape.
  const Codec = 'avc1.640028';
  const Shapes = {
    upright: { width: 1080, height: 1920 },
    wide: { width: 1920, height: 1080 },
  };
  const ShortestSeconds = 5;
  const LongestSeconds = 30;
  // Messengers refuse or re-encode larger files: a 10 s clip stays under
  // 8 MB and a 30 s one under 16 MB. The encoder keeps close to the bitrate
  // asked for: 5 Mbit/s makes 10 s about 6.2 MB; a clip longer than 20 s
  // gets 0.85 of MostBytes over its length (30 s: about 14.2 MB).
  const MostBitsPerSecond = 5000000;
  const MostBytes = 16 * 1024 * 1024;
  // Frames waiting in the encoder before the drawing waits for it: a few
  // keep it busy, more would only hold memory.
  const MostQueued = 4;

  // The card's sound: 48 kHz stereo, the samples of each frame handed over
  // as it is drawn. AAC where the browser encodes it; otherwise Opus, which
  // an MP4 may carry, where the browser plays it there itself.
  const SoundRate = 48000;
  const SoundChannels = 2;
  const SoundBitsPerSecond = 128000;
  const SoundCodecs = {
    aac: { codec: 'mp4a.40.2', aac: { format: 'aac' } },
    opus: { codec: 'opus', opus: { format: 'opus' } },
  };
  const OpusInMp4 = ['audio/mp4; codecs="opus"', 'video/mp4; codecs="avc1.640028, opus"'];

  function soundConfig(codec) {
    return { ...SoundCodecs[codec], sampleRate: SoundRate, numberOfChannels: SoundChannels, bitrate: SoundBitsPerSecond };
  }

  // The sound track of a clip of a card whose choice of sound is `sound`
  // (none, bursts or tune), from what the browser can do (`can`: aac and
  // opus, whether it encodes each; opusInMp4, whether it plays Opus in an
  // MP4): { codec, note }, codec 'aac', 'opus' or null for none, and note
  // the maker's word for what the sender is told about it, or null.
  function soundTrackFor(sound, can) {
    if (!sound || sound === 'none') return { codec: null, note: null };
    if (can.aac) return { codec: 'aac', note: null };
    if (can.opus && can.opusInMp4) return { codec: 'opus', note: 'videoOpus' };
    return { codec: null, note: 'videoNoSound' };
  }

  // What this browser can do for a clip's sound (soundTrackFor's `can`).
  async function soundSupport() {
    const encodes = async (codec) => {
      if (typeof AudioEncoder !== 'function' || typeof AudioData !== 'function') return false;
      try {
        return (await AudioEncoder.isConfigSupported(soundConfig(codec))).supported === true;
      } catch (error) {
        return false;
      }
    };
    const plays = (type) => {
      try {
        return (typeof MediaSource === 'function' && typeof MediaSource.isTypeSupported === 'function' &&
                MediaSource.isTypeSupported(type)) || document.createElement('video').canPlayType(type) !== '';
      } catch (error) {
        return false;
      }
    };
    return { aac: await encodes('aac'), opus: await encodes('opus'), opusInMp4: OpusInMp4.some(plays) };
  }

  // The sound track this browser gives a clip of a card with `sound`.
  async function soundTrack(sound) {
    return soundTrackFor(sound, sound && sound !== 'none' ? await soundSupport() : {});
  }

  // Waits until the encoder holds at most MostQueued frames.
  function waitForDequeue(encoder) {
    return new Promise((resolve) => {
      if (encoder.encodeQueueSize <= MostQueued) return resolve();
      const done = () => { clearInterval(poll); encoder.removeEventListener('dequeue', check); resolve(); };
      const check = () => { if (encoder.encodeQueueSize <= MostQueued) done(); };
      encoder.addEventListener('dequeue', check);
      // Browsers without the dequeue event are asked now and then.
      const poll = setInterval(check, 5);
    });
  }

  // Gives way to the page (its progress bar and its Cancel button) without
  // the few milliseconds a timer would wait.
  function giveWay() {
    return new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve();
      channel.port2.postMessage(null);
    });
  }

  // The bitrate of a clip: the most for 1080p, less for a long clip so that
  // it stays under MostBytes, and for a smaller frame less by the square
  // root of its share of the pixels (a small frame needs more bits a pixel).
  function bitrateFor(width, height, seconds) {
    const full = Math.min(MostBitsPerSecond, Math.floor(MostBytes * 8 * 0.85 / seconds));
    return Math.round(full * Math.sqrt(Math.min(1, (width * height) / (1080 * 1920))));
  }

  function encoderConfig(width, height, seconds) {
    return {
      codec: Codec, width, height, framerate: FramesPerSecond,
      bitrate: bitrateFor(width, height, seconds),
      avc: { format: 'avc' },
    };
  }

  // Whether this browser can make the clip: null when it can, otherwise the
  // one line that says why not.
  async function cannotMake(width, height) {
    const none = 'This browser cannot make a video: save the card instead, it plays in any web browser.';
    if (typeof VideoEncoder !== 'function' || typeof VideoFrame !== 'function') return none;
    try {
      const support = await VideoEncoder.isConfigSupported(encoderConfig(width, height, 10));
      return support.supported ? null : none;
    } catch (error) {
      return none;
    }
  }

  function runScript(text) {
    const script = document.createElement('script');
    script.textContent = text;
    document.head.appendChild(script);
  }

  // The card's program (NewyearCard) from the page of the card, put into
  // this page once.
  function loadProgram(pageText) {
    if (typeof NewyearCard === 'function') return;
    const found = /<script id="card-program" data-cksum="[^"]*">([\s\S]*?)<\/script>/.exec(pageText);
    if (!found) throw new Error('the carried page has no program');
    runScript(found[1]);
    if (typeof NewyearCard !== 'function') throw new Error('the maker is damaged');
  }

  // mediabunny (its bytes, from mediabunny()) and the card's program.
  function loadScripts(pageText, mediabunny) {
    if (typeof Mediabunny === 'undefined') runScript(new TextDecoder().decode(mediabunny()));
    if (typeof Mediabunny === 'undefined') throw new Error('the maker is damaged');
    loadProgram(pageText);
  }

  // One card at a time: the program finds its canvas by one id.
  let lastCard = Promise.resolve();
  function oneAtATime(work) {
    const turn = lastCard.then(work, work);
    lastCard = turn.catch(() => {});
    return turn;
  }

  // The card on a canvas of its own, started from `pictures` (a Map of name
  // to bytes) and `sound` (its choice of sound, or none), drawing the frames
  // of a clip when asked.
  async function startCard(pictures, width, height, sound) {
    const canvas = document.createElement('canvas');
    canvas.hidden = true;
    document.body.appendChild(canvas);
    let problem = null;
    let ended = null;
    const module = await NewyearCard({
      canvas,
      cardClip: { width, height, framesPerSecond: FramesPerSecond },
      cardMessageBox: (caption, text) => { problem = text; return Promise.resolve(); },
      preRun: [(module) => {
        module.FS.mkdir('/Data');
        for (const [name, bytes] of pictures) module.FS.writeFile('/Data/' + name, bytes);
        if (sound) module.FS.writeFile('/Data/Sound.txt', sound + '\n');
      }],
      quit: () => {},
      onExit: () => { if (ended) ended(); },
    });
    const stop = () => new Promise((resolve) => {
      // The browser keeps only so many WebGL contexts: this one is given
      // back at once rather than when it is collected.
      ended = () => {
        const gl = canvas.getContext('webgl');
        const lose = gl && gl.getExtension('WEBGL_lose_context');
        if (lose) lose.loseContext();
        canvas.remove();
        resolve();
      };
      if (!module._CardEnd || problem) return ended();
      module._CardEnd();
    });
    if (problem) {
      await stop();
      throw new Error(problem);
    }
    return { canvas, module, stop, problem: () => problem };
  }

  class Cancelled extends Error {}

  // Makes the clip: { blob, frames, drawingMs, totalMs }. `options`:
  // pageText (the card's page, for its program), mediabunny (a function that
  // gives mediabunny's script as bytes), pictures, width, height,
  // seconds, progress(framesDone, frames) and cancelled() (true to stop; the
  // promise then rejects with CardClip.Cancelled and nothing is kept);
  // with sound (the card's choice of sound) and soundCodec (soundTrack's
  // codec), the clip carries the card's sound, each frame's samples taken
  // as the frame is drawn. drawOnly (scripts/bench's measure of the drawing
  // alone) draws and takes the frames and the samples, waits for each frame
  // to be finished, and encodes nothing.
  function make(options) {
    return oneAtATime(() => makeNow(options));
  }

  async function makeNow(options) {
    const { pageText, pictures, width, height, seconds } = options;
    const frames = Math.round(seconds * FramesPerSecond);
    const startedAt = performance.now();
    const soundCodec = options.sound && options.sound !== 'none' ? options.soundCodec || null : null;
    loadScripts(pageText, options.mediabunny);
    const card = await startCard(pictures, width, height, soundCodec ? options.sound : null);
    const target = new Mediabunny.BufferTarget();
    const output = new Mediabunny.Output({
      format: new Mediabunny.Mp4OutputFormat({ fastStart: 'in-memory' }),
      target,
    });
    const track = new Mediabunny.EncodedVideoPacketSource('avc');
    output.addVideoTrack(track, { frameRate: FramesPerSecond });
    let failure = null;
    let muxing = Promise.resolve();
    const encoder = new VideoEncoder({
      output: (chunk, meta) => {
        const packet = Mediabunny.EncodedPacket.fromEncodedChunk(chunk);
        muxing = muxing.then(() => track.add(packet, meta)).catch((error) => { failure = failure || error; });
      },
      error: (error) => { failure = failure || error; },
    });
    // The sound, a track of its own muxed in its own turn.
    let soundEncoder = null;
    let soundMuxing = Promise.resolve();
    let samplesTaken = 0;
    if (soundCodec && !options.drawOnly) {
      const soundSource = new Mediabunny.EncodedAudioPacketSource(soundCodec);
      output.addAudioTrack(soundSource);
      soundEncoder = new AudioEncoder({
        output: (chunk, meta) => {
          const packet = Mediabunny.EncodedPacket.fromEncodedChunk(chunk);
          soundMuxing = soundMuxing.then(() => soundSource.add(packet, meta))
            .catch((error) => { failure = failure || error; });
        },
        error: (error) => { failure = failure || error; },
      });
    }
    // The samples the card made for the frame just drawn (all of them: a
    // frame's are exactly 1/30 s), to the encoder at once.
    const takeSound = () => {
      for (let taken; (taken = card.module._CardTakeSound()) > 0;) {
        if (soundEncoder) {
          const at = card.module._CardSoundBuffer() / 4;
          const samples = new AudioData({
            format: 'f32', sampleRate: SoundRate, numberOfChannels: SoundChannels, numberOfFrames: taken,
            timestamp: Math.round(samplesTaken * 1e6 / SoundRate),
            data: card.module.HEAPF32.subarray(at, at + SoundChannels * taken),
          });
          soundEncoder.encode(samples);
          samples.close();
        }
        samplesTaken += taken;
      }
    };
    let drawingMs = 0;
    try {
      encoder.configure(encoderConfig(width, height, seconds));
      if (soundEncoder) soundEncoder.configure(soundConfig(soundCodec));
      await output.start();
      for (let i = 0; i < frames; ++i) {
        if (options.cancelled()) throw new Cancelled('cancelled');
        if (failure) throw failure;
        const drawing = performance.now();
        if (!card.module._CardClipFrame())
          throw new Error(card.problem() || 'the card stopped drawing (its WebGL context was lost)');
        if (soundCodec) takeSound();
        // Taken at once, before the page gives way and the canvas is cleared.
        const frame = new VideoFrame(card.canvas, {
          timestamp: Math.round(i * 1e6 / FramesPerSecond),
          duration: Math.round((i + 1) * 1e6 / FramesPerSecond) - Math.round(i * 1e6 / FramesPerSecond),
        });
        if (options.drawOnly) {
          const gl = card.canvas.getContext('webgl');
          gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
          drawingMs += performance.now() - drawing;
          frame.close();
          options.progress(i + 1, frames);
          await giveWay();
          continue;
        }
        drawingMs += performance.now() - drawing;
        encoder.encode(frame, { keyFrame: i % KeyFrameEvery === 0 });
        frame.close();
        options.progress(i + 1, frames);
        await waitForDequeue(encoder);
        if (soundEncoder) await waitForDequeue(soundEncoder);
        await giveWay();
      }
      if (!options.drawOnly) {
        await Promise.all([encoder.flush(), soundEncoder && soundEncoder.flush()]);
        await muxing;
        await soundMuxing;
        if (failure) throw failure;
        await output.finalize();
      }
    } catch (error) {
      if (encoder.state !== 'closed') encoder.close();
      if (soundEncoder && soundEncoder.state !== 'closed') soundEncoder.close();
      await output.cancel().catch(() => {});
      await card.stop();
      throw error;
    }
    encoder.close();
    if (soundEncoder) soundEncoder.close();
    await card.stop();
    if (options.drawOnly) {
      await output.cancel();
      return { blob: null, frames, drawingMs, totalMs: performance.now() - startedAt };
    }
    const blob = new Blob([target.buffer], { type: 'video/mp4' });
    return { blob, frames, drawingMs, totalMs: performance.now() - startedAt };
  }

  // ---- the still picture

  // As the build and scripts/pack draw it with card-render: frame 150 at 30
  // frames/s (5 s in), 640 x 360, a JPEG.
  const Still = { width: 640, height: 360, frame: 150, quality: 0.85 };
  const StillLine = 'Open this file in a web browser to see the card play.';
  const StillBegin = '\n<!-- still begin -->\n';
  const StillEnd = '\n<!-- still end -->\n';

  // The still of the card with `pictures`, base64.
  async function drawStill(pageText, pictures) {
    loadProgram(pageText);
    const card = await startCard(pictures, Still.width, Still.height);
    try {
      for (let frame = 1; frame <= Still.frame; ++frame) {
        if (!card.module._CardClipFrame()) throw new Error(card.problem() || 'the card stopped drawing');
        if (frame % 30 === 0 && frame < Still.frame) await giveWay();
      }
      // Taken in the same task as the frame was drawn.
      return card.canvas.toDataURL('image/jpeg', Still.quality).split(',')[1];
    } finally {
      await card.stop();
    }
  }

  // The page text with its still section written anew, in the form
  // web/card-pictures.sh writes it: the still of its card above the line,
  // or the line alone where none can be drawn (the carried page's own still
  // shows other pictures).
  let lastStill = { page: null, text: null };
  async function withStill(pageText, pictures) {
    if (lastStill.page === pageText) return lastStill.text;
    const begin = pageText.indexOf(StillBegin);
    const end = pageText.indexOf(StillEnd);
    if (begin < 0 || end < begin) return pageText;
    let picture = '';
    try {
      const still = await oneAtATime(() => drawStill(pageText, pictures));
      picture = `<img src="data:image/jpeg;base64,${still}" alt="A New Year card">`;
    } catch (error) {
      picture = '';
    }
    const text = pageText.slice(0, begin + StillBegin.length) +
      `<noscript><div id="still">${picture}<p>${StillLine}</p></div></noscript>` + pageText.slice(end);
    lastStill = { page: pageText, text };
    return text;
  }

  window.CardClip = {
    withStill,
    FramesPerSecond, Shapes, ShortestSeconds, LongestSeconds, Cancelled, cannotMake, make, bitrateFor,
    soundTrackFor, soundTrack,
  };
})();
