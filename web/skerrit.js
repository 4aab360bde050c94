// The page's half of the browser host: animation frames, the canvas (drawn by draw.js, in a
// worker where it can), pointers, sound (WebAudio), visibility and the service worker. The game,
// its saves and its pictures live in the wasm (src/app/web); this file only carries things across.
(function () {
  'use strict';

  // The numbers between @ signs are written in by the build from the C++ side (scripts/web.sh).
  const STRIDE = @DRAW_STRIDE@;  // floats per row of the packed render list (WebDraw.h)
  const RATE = @SAMPLE_RATE@;  // the mixer's output rate
  const KIND_TEXT = @DRAW_TEXT@;
  const POINTER_DOWN = @POINTER_DOWN@, POINTER_MOVE = @POINTER_MOVE@, POINTER_UP = @POINTER_UP@, POINTER_CANCEL = @POINTER_CANCEL@;
  const REPLAY_MOST_BYTES = @REPLAY_MOST_BYTES@;  // the replay reader's cap, packed or not (ReplayFormat.h)
  const AD_FILLS = @AD_FILLS@;  // ?ads= words: the house ads' answers (AdFill.h)
  const FRAME_SAMPLES = 600;
  const VERSION = '@VERSION@';     // the build's, as the offline copy has it (sw.js)
  const WASM_BYTES = @WASM_BYTES@;  // the wasm's size as it unpacks, for the loading line

  const MOST_PIXEL_RATIO = 2;  // canvas pixels a CSS pixel, at most
  const SIDEWAYS = '(orientation: landscape) and (pointer: coarse) and (max-height: 600px)';  // as index.html's style

  let canvas = document.getElementById('game');  // replaced where the worker cannot draw
  const stage = document.getElementById('stage');
  const loading = document.getElementById('loading');

  // One line over the game, once a visit: the saves cannot be kept (local storage is full or
  // switched off), so the player knows this visit's progress goes with the page.
  let toldStorage = false;
  function storageFailed() {
    if (toldStorage) return;
    toldStorage = true;
    const line = document.getElementById('notice');
    line.textContent = 'Progress not saved: storage is full or off';
    line.hidden = false;
    setTimeout(() => { line.hidden = true; }, 8000);
  }

  // The loading line is the page's first content and, as browsers count a canvas as none, its
  // largest: it goes with the game's first frame only once it has been painted, so a game that
  // comes at once still leaves the page a largest paint.
  let loadingPainted = false;
  requestAnimationFrame(() => setTimeout(() => { loadingPainted = true; }, 0));
  // The browser's own word that the line has been painted; a page opened hidden paints nothing
  // and waits a moment instead.
  const painted = new Promise((resolve) => {
    setTimeout(resolve, 200);
    try {
      new PerformanceObserver((list) => {
        if (list.getEntriesByName('first-contentful-paint').length) resolve();
      }).observe({type: 'paint', buffered: true});
    } catch (e) {
      resolve();
    }
  });

  // A line in place of the game (why it cannot run); the loading progress never covers one.
  let said = false;
  function say(text) {
    said = true;
    loading.textContent = text;
    loading.hidden = false;
  }

  // ---- Drawing (draw.js): in a worker, on the canvas handed over, where the browser can; else
  // here. In software the browser copies every presented frame, which in the worker keeps the
  // main thread free for the game and the player's taps ----

  // The page's end of the worker: the Painter's calls, posted (pictures and rows as copies
  // handed over, and the texts a frame shows). At most two frames wait for the worker; a frame
  // beyond them is left out and the next one drawn, so the worker never falls behind the game.
  const MOST_WAITING = 2;
  class WorkerPainter {
    constructor(worker, width, height) {
      this.worker = worker;
      this.pictures = new Set();  // ids the worker holds
      this.width = width;
      this.height = height;
      this.stale = true;
      this.lost = false;
      this.waiting = 0;  // frames posted and not yet drawn
      this.frame = 0;    // frames the worker drew
      this.onLost = this.onRestored = () => {};
      worker.onmessage = (e) => {
        if (e.data === 'drawn') {
          --this.waiting;
          ++this.frame;
        } else if (e.data === 'lost') {
          this.lost = true;
          this.pictures.clear();
          this.onLost();
        } else if (e.data === 'restored') {
          this.lost = false;
          this.stale = true;
          this.onRestored();
        }
      };
      worker.onerror = (e) => console.error('drawing: ' + e.message);
    }
    upload(id, w, h, rgba) {
      if (this.lost) return;
      const copy = rgba.slice();  // the wasm's memory moves on
      this.worker.postMessage({upload: id, w, h, rgba: copy}, [copy.buffer]);
      this.pictures.add(id);
      this.stale = true;
    }
    release(id) {
      this.pictures.delete(id);
      this.worker.postMessage({release: id});
    }
    resize(w, h) {
      if (w === this.width && h === this.height) return;
      this.width = w;
      this.height = h;
      this.stale = true;
    }
    draw(rows, count, textAt, clear) {
      if (this.lost) return false;
      if (this.waiting >= MOST_WAITING) {
        this.stale = true;
        return false;
      }
      const texts = [];
      for (let o = 0; o < count * STRIDE; o += STRIDE)
        if (rows[o] === KIND_TEXT) texts[rows[o + 1]] = textAt(rows[o + 1]);
      const copy = rows.slice();
      this.worker.postMessage({rows: copy, count, texts, clear, w: this.width, h: this.height}, [copy.buffer]);
      ++this.waiting;
      this.stale = false;
      return true;
    }
  }

  // The drawing, made while the game downloads: the worker's once it says it can draw, else the
  // page's own (then on a fresh canvas: the first has gone to the worker). null: none at all.
  function startDrawing() {
    const background = (getComputedStyle(document.body).backgroundColor.match(/\d+/g) || [0, 0, 0]).slice(0, 3).map(Number);
    // The page's own drawing: draw.js loaded here only then.
    const here = () => new Promise((loaded, failed) => {
      const script = document.createElement('script');
      script.src = 'draw.js';
      script.onload = loaded;
      script.onerror = () => failed(new Error('draw.js did not load'));
      document.head.appendChild(script);
    }).then(() => {
      const painter = new self.SkerritPainter(canvas, background);
      return painter.gl ? painter : null;
    });
    if (typeof canvas.transferControlToOffscreen !== 'function' || typeof Worker !== 'function') return here();
    return new Promise((resolve) => {
      let worker;
      const fallBack = () => {
        if (worker) worker.terminate();
        const fresh = canvas.cloneNode(false);
        canvas.replaceWith(fresh);
        canvas = fresh;
        resolve(here());
      };
      try {
        worker = new Worker('draw.js');
        const offscreen = canvas.transferControlToOffscreen();
        worker.onmessage = (e) => {
          if (e.data === 'ready') resolve(new WorkerPainter(worker, canvas.width, canvas.height));
          else fallBack();
        };
        worker.onerror = (e) => {
          e.preventDefault();
          fallBack();
        };
        worker.postMessage({canvas: offscreen, background}, [offscreen]);
      } catch (e) {
        console.warn('drawing here, not in a worker: ' + (e && e.message || e));
        fallBack();
      }
    });
  }

  // ---- Sound: the mixer's samples, played on the audio thread (sound.js) ----

  // A page's first AudioContext waits for the browser's audio side to be set up: 35 ms of the
  // main thread here, the start's one long task. Asking for the list of devices sets that side
  // up without holding the page (a context made after the answer takes 2 ms), so it is asked
  // once the loading line is painted, and the output made ahead only once it has answered (or
  // a second has passed; a tap makes it at once).
  const audioSetUp = painted.then(() => new Promise((resolve) => {
    setTimeout(resolve, 1000);
    const devices = navigator.mediaDevices;  // none outside a secure context
    if (!devices || typeof devices.enumerateDevices !== 'function') return resolve();
    devices.enumerateDevices().then(resolve, resolve);
  }));

  class Sound {
    constructor() {
      this.ctx = null;
      this.node = null;
      this.written = 0;    // frames sent to the audio thread
      this.played = 0;     // ... and played there, as last reported
      this.at = 0;         // the audio clock of that report
      this.underruns = 0;
      this.dry = 0;        // output frames left silent by them
      this.started = false;
    }
    // The output is made ahead, after the music and before a tap, and stays still: making it
    // can hold the page for tens of milliseconds, which the first tap would otherwise pay.
    prepareSoon() {
      audioSetUp.then(() => this.prepare());
    }
    prepare() {
      if (!this.ctx) {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return;
        try {
          this.ctx = new Context({sampleRate: RATE, latencyHint: 'interactive'});
        } catch (e) {
          try { this.ctx = new Context(); } catch (e2) { return; }
        }
        if (!this.started && this.ctx.state === 'running') this.ctx.suspend().catch(() => {});
        if (this.ctx.audioWorklet) {
          this.ctx.audioWorklet.addModule('sound.js').then(() => {
            this.node = new AudioWorkletNode(this.ctx, 'skerrit-sound', {numberOfInputs: 0, outputChannelCount: [2]});
            this.node.port.onmessage = (e) => {
              this.played = e.data.played;
              this.at = e.data.at;
              this.underruns = e.data.underruns;
              this.dry = e.data.dry;
            };
            this.node.connect(this.ctx.destination);
          }).catch((e) => console.warn('no sound: ' + e.message));
        }
      }
    }
    // Browsers start sound only inside a gesture: called from the first taps.
    start() {
      this.prepare();
      if (!this.ctx) return;
      this.started = true;
      if (this.ctx.state === 'suspended' && !document.hidden) this.ctx.resume().catch(() => {});
    }
    // Frames still waiting to play, or -1 while there is no running output.
    queued() {
      if (!this.node || !this.started || this.ctx.state !== 'running') return -1;
      const since = Math.max(0, this.ctx.currentTime - this.at) * RATE;
      return Math.max(0, Math.round(this.written - Math.min(this.written, this.played + since)));
    }
    play(samples, frames) {
      if (!this.node || frames <= 0) return;
      const chunk = samples.slice(0, frames * 2);  // a copy: the wasm's memory moves on
      this.node.port.postMessage(chunk, [chunk.buffer]);
      this.written += frames;
    }
    pause(hidden) {
      if (!this.ctx || !this.started) return;
      if (hidden) this.ctx.suspend().catch(() => {});
      else this.ctx.resume().catch(() => {});
    }
  }

  // ---- Haptics: a phone's buzz at the sounds' moments (a diamond, the death), where the
  // browser has one and the page shows ----

  function buzz(ms) {
    if (typeof navigator.vibrate !== 'function' || document.visibilityState === 'hidden') return;
    try { navigator.vibrate(ms); } catch (e) { /* refused before the first tap: nothing lost */ }
  }

  // ---- Links: only http and https, in a new tab ----

  function openLink(url) {
    let parsed;
    try { parsed = new URL(url); } catch (e) { return false; }
    if (parsed.protocol !== 'http:' && parsed.protocol !== 'https:') return false;
    window.open(parsed.href, '_blank', 'noopener,noreferrer');
    return true;
  }

  // ---- Replays: the last scene and the best run in local storage, a run in a link ----

  const REPLAY_KEY = 'skerrit.replay.';  // + 'last' or 'best': 'r:' raw or 'z:' deflated, base64
  const COMPRESS_FROM = 4096;  // bytes; smaller replays are kept as they are
  const canDeflate = typeof CompressionStream === 'function' && typeof DecompressionStream === 'function';

  async function through(bytes, stream) {
    return new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(stream)).arrayBuffer());
  }
  const deflate = (bytes) => through(bytes, new CompressionStream('deflate'));
  const inflate = (bytes) => through(bytes, new DecompressionStream('deflate'));
  function toBase64(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }
  function fromBase64(text) {
    const s = atob(text);
    const out = new Uint8Array(s.length);
    for (let i = 0; i < s.length; ++i) out[i] = s.charCodeAt(i);
    return out;
  }
  const toBase64Url = (bytes) => toBase64(bytes).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  const fromBase64Url = (text) => fromBase64(text.replace(/-/g, '+').replace(/_/g, '/'));
  const REPLAY_MAGIC = [@REPLAY_MAGIC@];  // the bytes a replay file starts with
  const isReplayFile = (b) => b.length >= REPLAY_MAGIC.length && REPLAY_MAGIC.every((v, i) => b[i] === v);

  const keeping = {};  // name -> the write in progress, so that writes of one name stay in order
  function keepReplay(name, bytes) {
    keeping[name] = (keeping[name] || Promise.resolve()).then(async () => {
      const packed = canDeflate && bytes.length >= COMPRESS_FROM;
      const data = packed ? await deflate(bytes) : bytes;
      window.localStorage.setItem(REPLAY_KEY + name, (packed ? 'z:' : 'r:') + toBase64(data));
    }).catch((e) => console.warn('replays: cannot keep the ' + name + ' run (' + (e && e.message || e) + ')'));
  }

  // { last, best }: each null or { file: the replay's bytes, link: the address that plays it }.
  async function keptReplays() {
    await Promise.all(Object.values(keeping));
    const out = {last: null, best: null};
    for (const name of Object.keys(out)) {
      const text = window.localStorage.getItem(REPLAY_KEY + name);
      if (!text || !/^[rz]:/.test(text)) continue;
      const data = fromBase64(text.slice(2));
      const file = text[0] === 'z' ? await inflate(data) : data;
      const packed = text[0] === 'z' ? data : (canDeflate ? await deflate(file) : file);
      out[name] = {file, link: location.origin + location.pathname + '?replay#' + toBase64Url(packed)};
    }
    return out;
  }

  // "share" at a new best: the system's share sheet with the link that plays the run, or the
  // link copied where there is none (said in the notice line). The sheet opens only within a
  // gesture, which a gamepad's press is not: refused for that, the link is copied instead.
  async function shareBest() {
    const best = (await keptReplays()).best;
    if (!best) return;
    if (typeof navigator.share === 'function') {
      try {
        await navigator.share({title: 'Skerrit', text: 'My best run in Skerrit', url: best.link});
        return;
      } catch (e) {
        if (!e || e.name !== 'NotAllowedError') return;  // closed by the player, or shared
      }
    }
    const copied = navigator.clipboard && navigator.clipboard.writeText(best.link).then(() => true, () => false);
    tell(await copied ? 'Link to the run copied' : 'This browser can neither share nor copy the link');
  }
  function tell(text) {
    const line = document.getElementById('notice');
    line.textContent = text;
    line.hidden = false;
    setTimeout(() => { line.hidden = true; }, 3000);
  }

  // The replay in the address's fragment: base64url of the deflated file (or of the file). A
  // link is anyone's: it unpacks only as far as the reader's cap, so a small one cannot make
  // the page unpack gigabytes. Refusal: why a link is not played, for the player.
  class Refusal extends Error {}
  async function replayFromAddress() {
    const text = location.hash.slice(1);
    if (text.length > REPLAY_MOST_BYTES / 3 * 4 + 4) throw new Refusal('it is larger than any replay');
    let bytes;
    try {
      bytes = fromBase64Url(text);
    } catch (e) {
      throw new Refusal('the link is damaged (it is not base64)');
    }
    if (isReplayFile(bytes)) return bytes;
    if (!canDeflate) throw new Refusal('this browser cannot unpack it');
    const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate')).getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      let r;
      try {
        r = await reader.read();
      } catch (e) {
        throw new Refusal('the link is damaged or cut short');
      }
      if (r.done) break;
      size += r.value.byteLength;
      if (size > REPLAY_MOST_BYTES) {
        reader.cancel().catch(() => {});
        throw new Refusal('it unpacks to more than ' + (REPLAY_MOST_BYTES >> 20) + ' MB, more than any replay');
      }
      parts.push(r.value);
    }
    const out = new Uint8Array(size);
    let at = 0;
    for (const p of parts) {
      out.set(p, at);
      at += p.byteLength;
    }
    return out;
  }
  const OUT_OF_MEMORY = 'it needs more memory than this browser gives the page';
  const outOfMemory = (e) => e instanceof RangeError || /memory/i.test(String(e && e.message || e));

  // ---- The page: start() connects each part to the game in turn, then runs the frames ----

  // What the parts share, in one place rather than in each other's closures.
  function newRun(core, painter, nextArt) {
    return {
      core,
      painter,
      sound: new Sound(),
      nextArt,                 // the next picture to draw between frames
      query: new URLSearchParams(window.location.search),
      playback: null,          // the replay's window size while one plays
      width: 0, height: 0,     // the canvas's pixels, as the game was last told them
      askedFullScreen: false,
      // The frame loop's, and its figures for window.skerrit.stats().
      frame: null,             // the animation-frame callback, made once
      frames: 0, drawn: 0, firstFrameMs: -1, soundsMadeMs: -1, artDrawnMs: -1,
      lastNow: -1, held: false, shownColour: -1,
      work: new Float64Array(FRAME_SAMPLES), interval: new Float64Array(FRAME_SAMPLES),
      textAt: (i) => core.UTF8ToString(core._sk_text(i)),
      canWait: () => core._sk_paused() === 1 || core._sk_idle() === 1,
      // A replay being watched is not a moment to switch builds either.
      canSwitchBuild: () => core._sk_idle() === 1 && !core.UTF8ToString(core._sk_playback_state()),
    };
  }

  async function start({core, painter, nextArt}) {
    const run = newRun(core, painter, nextArt);
    core.skerritPage.upload = (id, w, h, rgba) => painter.upload(id, w, h, rgba);
    core.skerritPage.release = (id) => painter.release(id);
    if (run.query.has('replay') && !await startReplay(run)) return;
    watchSize(run);
    if (!run.playback) await startGame(run);
    watchDrawing(run);
    watchPointers(run);
    watchKeys(run);
    watchPads(run);
    watchVisibility(run);
    watchSideways(run);
    run.frame = (now) => frame(run, now);
    requestAnimationFrame(run.frame);
    window.skerrit = forChecks(run);
  }

  // ?replay plays the run in the address's fragment instead of the game (&speed=N: N times
  // faster, for tests). False when it cannot, said on the page.
  async function startReplay(run) {
    const core = run.core;
    const refuse = (why) => {
      say('This replay cannot be played: ' + why + '.');
      console.warn('replay: ' + why);
      return false;
    };
    let bytes;
    try {
      bytes = await replayFromAddress();
    } catch (e) {
      return refuse(e instanceof Refusal ? e.message : outOfMemory(e) ? OUT_OF_MEMORY : 'the link is damaged');
    }
    let error;
    try {
      const p = core._malloc(Math.max(1, bytes.length));
      if (!p) throw new RangeError('no memory for the replay');
      core.HEAPU8.set(bytes, p);
      error = core._sk_start_replay(p, bytes.length);
      core._free(p);
    } catch (e) {
      console.error('replay: ' + (e && e.message || e));
      return refuse(outOfMemory(e) ? OUT_OF_MEMORY : 'it stopped the game');
    }
    if (error) return refuse(core.UTF8ToString(error));
    run.playback = [core._sk_window_width(), core._sk_window_height()];
    const speed = Number(run.query.get('speed'));  // tests watch a long run faster
    if (speed > 1) core._sk_playback_speed(speed);
    return true;
  }

  // ?seed=N replays one staircase (tests, bug reports); otherwise every visit differs.
  // ?hold-wall keeps the spike wall still, for tests driven slower than a player taps.
  // ?ads=none|fill|fail: the house ads' fill, as the window's --ads (fill unless asked).
  async function startGame(run) {
    const {core, query} = run;
    const asked = query.get('seed');
    const seed = /^[0-9]{1,15}$/.test(asked || '') ? Number(asked) : Math.floor(Math.random() * 4294967295) + 1;
    const word = query.get('ads');
    const ads = word !== null && Object.hasOwn(AD_FILLS, word) ? AD_FILLS[word] : AD_FILLS.fill;
    core._sk_start(seed, run.width, run.height, ads);
    await new Promise((resolve) => setTimeout(resolve, 0));  // the scene is built a task later
    core._sk_begin();
    if (query.has('hold-wall')) core._sk_hold_wall(1);
    // The first piece of the music: from now on a frame that mixes it before it is made plays
    // it silent rather than make it there and then.
    core._sk_prepare_sounds();
  }

  // ---- Size: the canvas's pixels follow its box ----

  function watchSize(run) {
    const fit = () => fitCanvas(run);
    fit();
    window.addEventListener('resize', fit);
    if (window.ResizeObserver) new ResizeObserver(fit).observe(stage);
  }

  function fitCanvas(run) {
    const playback = run.playback;
    if (playback) {  // the replay's own window, scaled into the stage
      const box = stage.getBoundingClientRect();
      const scale = Math.min(Math.max(1, box.width) / playback[0], Math.max(1, box.height) / playback[1]);
      run.painter.resize(playback[0], playback[1]);
      canvas.style.width = playback[0] * scale + 'px';
      canvas.style.height = playback[1] * scale + 'px';
      return;
    }
    // The page's style gives the canvas all of the stage (the safe area) from the first
    // paint, so nothing shifts; the game letterboxes a wide one itself, with bands in its
    // own colours. This only matches the canvas's pixels to its box.
    const box = canvas.getBoundingClientRect();
    const cssH = Math.max(1, box.height), cssW = Math.max(1, box.width);
    // At most two canvas pixels a CSS pixel: a 3x phone's third is barely seen (screenshots
    // side by side) but more than doubles the pixels drawn and handed to the compositor.
    const dpr = Math.min(MOST_PIXEL_RATIO, window.devicePixelRatio || 1);
    const w = Math.max(1, Math.round(cssW * dpr)), h = Math.max(1, Math.round(cssH * dpr));
    if (w !== run.width || h !== run.height) {
      run.width = w;
      run.height = h;
      run.painter.resize(w, h);
      run.core._sk_resize(w, h);
    }
  }

  // ---- A lost drawing context: the game stands still until it is back ----

  function watchDrawing(run) {
    const {core, painter} = run;
    const lost = () => core._sk_drawing_lost(1);  // nothing runs that the player cannot see
    const restored = () => {
      core._sk_pictures_lost();
      core._sk_drawing_lost(0);  // waits for a tap
    };
    if (painter.worker) {
      painter.onLost = lost;
      painter.onRestored = restored;
      return;
    }
    canvas.addEventListener('webglcontextlost', (e) => {
      e.preventDefault();
      painter.contextLost();
      lost();
    });
    canvas.addEventListener('webglcontextrestored', () => {
      painter.contextRestored();
      restored();
    });
  }

  // ---- Pointers: every finger, the mouse and pens, in canvas pixels ----

  function watchPointers(run) {
    canvas.addEventListener('pointerdown', (e) => pointer(run, POINTER_DOWN, e));
    canvas.addEventListener('pointermove', (e) => pointer(run, POINTER_MOVE, e));
    canvas.addEventListener('pointerup', (e) => pointer(run, POINTER_UP, e));
    canvas.addEventListener('pointercancel', (e) => pointer(run, POINTER_CANCEL, e));
    // No scrolling, zooming, long-press menu or text selection on the game.
    const block = (e) => e.preventDefault();
    for (const type of ['touchstart', 'touchmove', 'gesturestart', 'dblclick', 'contextmenu'])
      document.addEventListener(type, block, {passive: false});
    document.addEventListener('touchend', () => firstTaps(run, true), {passive: true});
  }

  function pointer(run, kind, e) {
    if (!e.isPrimary && e.pointerType === 'mouse') return;
    if (e.pointerType === 'mouse' && e.button !== 0 && kind !== POINTER_MOVE) return;
    e.preventDefault();
    if (kind === POINTER_DOWN) updates.release();
    const [x, y] = canvasPoint(run, e);
    run.core._sk_pointer(kind, e.pointerId, x, y);
    if (kind === POINTER_DOWN) hostButtons(run);
    if (kind === POINTER_DOWN && canvas.setPointerCapture) {
      try { canvas.setPointerCapture(e.pointerId); } catch (err) { /* a pointer that is already gone */ }
    }
    if (kind === POINTER_DOWN || kind === POINTER_UP) firstTaps(run, e.pointerType === 'touch');
  }

  // A press the host took for its own button: "share" at a new best, "play" at a replay's end
  // (a game of one's own).
  function hostButtons(run) {
    if (run.core._sk_take_share()) shareBest();
    if (run.core._sk_take_play()) window.location.assign(window.location.pathname);
  }

  function canvasPoint(run, e) {
    const r = canvas.getBoundingClientRect();
    return [(e.clientX - r.left) * run.painter.width / Math.max(1, r.width),
            (e.clientY - r.top) * run.painter.height / Math.max(1, r.height)];
  }

  // Sound and full screen may start only inside a gesture (for a finger, as it lifts).
  function firstTaps(run, touch) {
    if (navigator.userActivation && !navigator.userActivation.isActive) return;
    run.sound.start();
    // Full screen is for phones and tablets: a desktop visitor keeps the browser as it is.
    if (run.askedFullScreen || !touch) return;
    run.askedFullScreen = true;  // once: a player who leaves full screen stays out
    const root = document.documentElement;
    const standalone = window.matchMedia && window.matchMedia('(display-mode: standalone)').matches;
    if (!standalone && document.fullscreenEnabled && root.requestFullscreen && !document.fullscreenElement)
      root.requestFullscreen({navigationUI: 'hide'}).catch(() => {});
  }

  // ---- Keys, as in the window: Left/Right and A/D hop, Up/Down and Tab move the focus,
  // Enter and Space press the focused button, P pauses, Escape closes or pauses ----

  const KEYS = @HOST_KEYS@;

  function watchKeys(run) {
    window.addEventListener('keydown', (e) => key(run, true, e));
    window.addEventListener('keyup', (e) => key(run, false, e));
  }

  function key(run, down, e) {
    const k = KEYS[(e.shiftKey && e.code === 'Tab' ? 'Shift+' : '') + e.code];
    if (!k || e.ctrlKey || e.metaKey || e.altKey) return;
    e.preventDefault();
    updates.release();
    run.core._sk_key(k, down ? 1 : 0, e.repeat ? 1 : 0);
    if (down) run.sound.start();
    if (down) hostButtons(run);  // Enter or Space on "share", or on "play" at a replay's end
  }

  // ---- Gamepads, as in the window: the first one pressed plays, its buttons read once a
  // frame (the Gamepad API has no button events); the D-pad, shoulders, X and B hop, A
  // presses the focused button, Start pauses ----

  const PAD_BUTTONS = @PAD_BUTTONS@;  // standard layout's index: the game's number

  function watchPads(run) {
    run.pad = {index: -1, down: {}};
    window.addEventListener('gamepaddisconnected', (e) => {
      if (e.gamepad.index === run.pad.index) padGone(run);
    });
  }

  function padGone(run) {
    run.pad = {index: -1, down: {}};
    run.core._sk_pad_gone();
  }

  function pollPads(run) {
    if (!run.pad || !navigator.getGamepads) return;  // a replay plays: no hands
    let pads;
    try {
      pads = navigator.getGamepads();
    } catch (e) {
      return;  // not allowed here (a frame without the permission)
    }
    const pressed = (p, i) => !!(p && p.buttons[i] && p.buttons[i].pressed);
    let pad = run.pad.index >= 0 ? pads[run.pad.index] : null;
    if (run.pad.index >= 0 && (!pad || !pad.connected)) {
      padGone(run);  // gone without its event
      pad = null;
    }
    if (!pad) {
      // Only the standard layout's indices mean the buttons named here.
      pad = Array.from(pads).find((p) => p && p.connected && p.mapping === 'standard' &&
        Object.keys(PAD_BUTTONS).some((i) => pressed(p, i))) || null;
      if (!pad) return;
      run.pad.index = pad.index;
    }
    for (const i of Object.keys(PAD_BUTTONS)) {
      const now = pressed(pad, i);
      if (now === !!run.pad.down[i]) continue;
      run.pad.down[i] = now;
      if (now) updates.release();
      run.core._sk_pad(PAD_BUTTONS[i], now ? 1 : 0);
      if (now) run.sound.start();
      if (now) hostButtons(run);  // A on "share", or on "play"
    }
  }

  // The death and a diamond shake the pad that plays, where the browser can.
  function rumble(run) {
    const ms = run.core._sk_rumble_ms();
    if (ms <= 0 || !run.pad || run.pad.index < 0 || document.visibilityState === 'hidden' || !navigator.getGamepads) return;
    const pad = navigator.getGamepads()[run.pad.index];
    const motor = pad && pad.vibrationActuator;
    if (!motor || !motor.playEffect) return;
    const strength = run.core._sk_rumble_strength();
    motor.playEffect('dual-rumble', {duration: ms, strongMagnitude: strength, weakMagnitude: strength}).catch(() => {});
  }

  // ---- Hidden: pause and save; back: go on (and look for a new build) ----

  function watchVisibility(run) {
    const core = run.core;
    document.addEventListener('visibilitychange', () => {
      const hidden = document.visibilityState === 'hidden';
      core._sk_hidden(hidden ? 1 : 0);
      run.sound.pause(hidden);
      if (!hidden) updates.check(run.canWait);
    });
    window.addEventListener('pagehide', () => {
      core._sk_hidden(1);
      core._sk_flush();
    });
    window.addEventListener('pageshow', (e) => {
      if (e.persisted && document.visibilityState === 'visible') core._sk_hidden(0);
    });
    if (document.visibilityState === 'hidden') core._sk_hidden(1);
  }

  // A phone on its side shows "Turn your phone upright" (the page's style, the same query):
  // the run stands still under it and takes no taps; upright, it waits for a tap.
  function watchSideways(run) {
    const sideways = window.matchMedia && window.matchMedia(SIDEWAYS);
    if (!sideways) return;
    const turned = () => run.core._sk_sideways(sideways.matches ? 1 : 0);
    if (sideways.addEventListener) sideways.addEventListener('change', turned);
    else sideways.addListener(turned);
    turned();
  }

  // ---- The frames ----

  function frame(run, now) {
    try {
      step(run, now);
    } catch (e) {
      // The wasm cannot go on after a trap: say so rather than freeze.
      say('Skerrit stopped. Reload the page to play again.');
      console.error('Skerrit stopped: ' + (e && e.stack || e));
      return;
    }
    requestAnimationFrame(run.frame);
  }

  // One frame: the game steps, its sound is sent and its render list drawn, then a slice of the
  // work left for later.
  function step(run, now) {
    const {core, sound} = run;
    pollPads(run);
    if (updates.holding) {
      run.lastNow = -1;
      run.held = true;
      return;
    }
    if (run.held) {
      run.held = false;
      core._sk_time_away();  // the time held is no step of the game's (nor of its replay)
    }
    const t0 = performance.now();
    if (run.lastNow >= 0) run.interval[(run.frames - 1) % FRAME_SAMPLES] = now - run.lastNow;
    run.lastNow = now;
    const count = core._sk_frame(now, sound.queued());
    rumble(run);
    const audioFrames = core._sk_audio_frames();
    if (audioFrames > 0) {
      const p = core._sk_audio() >> 1;
      sound.play(core.HEAP16.subarray(p, p + audioFrames * 2), audioFrames);
    }
    const pulse = core._sk_pulse_ms();
    if (pulse > 0) buzz(pulse);
    const p = core._sk_rows() >> 2, colour = core._sk_clear_rgb();
    // A frame that shows what the canvas shows already is neither drawn nor presented: in
    // software the browser reads every presented frame back, which costs more than the game.
    if (run.painter.stale || !core._sk_same_picture()) {
      if (run.painter.draw(core.HEAPF32.subarray(p, p + count * STRIDE), count, run.textAt, colour)) ++run.drawn;
    }
    if (colour !== run.shownColour) {
      // The bands round the game (notch, home bar, letterbox) in the game's own colour.
      run.shownColour = colour;
      document.body.style.background = '#' + colour.toString(16).padStart(6, '0');
    }
    const t1 = performance.now();
    run.work[run.frames % FRAME_SAMPLES] = t1 - t0;
    ++run.frames;
    if (run.firstFrameMs < 0) {
      run.firstFrameMs = t1;
      afterFirstFrame(run);
    } else if (later.jobs.length) {
      later.slice();  // a slow device draws few frames, and runs a task of its own between two
    }
    if (!loading.hidden && loadingPainted && run.painter.frame > 0) loading.hidden = true;
    if (run.frames % 30 === 0) updates.maybeTake(run.canSwitchBuild);
  }

  // After the first frame, between frames: the music (before a tap can ask for it, in the
  // usual case), then the pictures the opening does not show; and the check for a new build.
  function afterFirstFrame(run) {
    const core = run.core;
    later.add(() => !core._sk_prepare_sounds()).then(() => {
      run.soundsMadeMs = performance.now();
      run.sound.prepareSoon();
    });
    later.add(() => core._sk_prepare_art(run.nextArt++) === 1).then(() => { run.artDrawnMs = performance.now(); });
    setTimeout(() => watchForUpdates(run.canWait), 0);
  }

  // For checks and tests: copies only, nothing here changes the game. frameWorkMs: the time the
  // last frames took here (step, sound, drawing calls); frameIntervalMs: between frames.
  function forChecks(run) {
    const {core, painter, sound} = run;
    return Object.freeze({
      snapshot: () => JSON.parse(core.UTF8ToString(core._sk_snapshot())),
      stats: () => {
        const {frames, work, interval} = run;
        return {
          firstFrameMs: run.firstFrameMs,
          soundsMadeMs: run.soundsMadeMs,  // the music made (till then it plays silent)
          artDrawnMs: run.artDrawnMs,      // every picture drawn
          frames,
          drawnFrames: run.drawn,  // frames that changed the picture; the others were left as they were
          frameWorkMs: Array.from(frames < FRAME_SAMPLES ? work.subarray(0, frames) : work),
          frameIntervalMs: Array.from(frames <= FRAME_SAMPLES ? interval.subarray(0, Math.max(0, frames - 1)) : interval),
          canvas: [painter.width, painter.height],
          drawing: painter.worker ? 'worker' : 'page',  // where the frames are drawn
          pictures: painter.pictures.size,
          sound: sound.ctx ? sound.ctx.state : 'none',
          underruns: sound.underruns,  // times the audio thread found nothing to play
          underrunMs: sound.ctx ? sound.dry * 1000 / sound.ctx.sampleRate : 0,  // ... and the silence they made
          paused: core._sk_paused() === 1,
          version: VERSION,
          wasmBytes,
          checkingForUpdate: updates.holding,
          update: updates.taking ? 'taking' : updates.registration && updates.registration.waiting ? 'waiting' :
                  updates.registration && updates.registration.installing ? 'installing' : 'none',
          replay: core.UTF8ToString(core._sk_playback_state()),  // '' unless a replay plays
          offers: JSON.parse(core.UTF8ToString(core._sk_offers())),  // the host's share and play buttons
          focus: JSON.parse(core.UTF8ToString(core._sk_focus())),  // the button the ring is round
        };
      },
      replays: keptReplays,
    });
  }

  // ---- Updates: the offline copy is checked at start and on every return to the page. A new
  // build installs beside the running one and is taken only when nothing is lost by it: no run
  // is under way (the opening or the game-over screen), at this launch or the next.
  const updates = {
    registration: null,
    taking: false,
    // Chromium answers the check only while the page's main thread has time to spare, which a
    // busy device's frames do not leave it. So while a check runs and the game can wait (at the
    // opening, or paused after a return) the frames hold, for a few seconds at most; a tap or a
    // key lets them go at once.
    holding: false,
    check(canWait) {
      if (!this.registration) return;
      const done = () => { this.holding = false; };
      this.holding = canWait();
      this.registration.update().catch(() => {}).then(done);
      setTimeout(done, 4000);
    },
    release() {
      this.holding = false;
    },
    maybeTake(idle) {
      const waiting = this.registration && this.registration.waiting;
      if (!waiting || this.taking || !navigator.serviceWorker.controller || !idle()) return;
      this.taking = true;
      navigator.serviceWorker.addEventListener('controllerchange', () => window.location.reload());
      waiting.postMessage('take');
    },
  };
  function watchForUpdates(canWait) {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    // A first visit installs the worker; only a returning one has something to check.
    const returning = !!navigator.serviceWorker.controller;
    navigator.serviceWorker.register('sw.js').then((r) => {
      updates.registration = r;
      if (returning) updates.check(canWait);
    }).catch((e) => console.warn('offline play is off: ' + e.message));
  }

  // The wasm compiles as it streams in, from the response itself: so the browser can keep the
  // compiled code beside its copy of the file for the next visit. A copy of the stream is
  // counted for the loading line. It is asked for once the loading line has been painted: audits
  // that model a slow network (Lighthouse) can count a download begun before the first paint as
  // holding the largest paint back.
  function instantiateWasm(imports, done) {
    painted.then(() => fetch('skerrit-core.wasm', {credentials: 'same-origin'})).then((response) => {
      if (!response.ok) throw new Error('skerrit-core.wasm: ' + response.status);
      countLoading(response.clone().body.getReader());
      return WebAssembly.instantiateStreaming(response, imports);
    }).then((r) => done(r.instance, r.module)).catch((e) => {
      say('Skerrit could not load.');
      console.error('Skerrit could not load: ' + (e && e.message || e));
    });
    return {};
  }

  let wasmBytes = 0;  // as fetched, unpacked
  async function countLoading(reader) {
    let shown = -1;
    for (;;) {
      const {done, value} = await reader.read().catch(() => ({done: true}));
      if (done) return;
      wasmBytes += value.byteLength;
      const percent = Math.min(99, Math.floor(wasmBytes * 100 / WASM_BYTES));
      if (percent !== shown && !said) loading.textContent = 'Loading Skerrit… ' + (shown = percent) + '%';
    }
  }

  // Work done a few milliseconds at a time, the page yielding between, so that no task holds it
  // for long: each job's piece does one short piece and returns false once nothing is left. A
  // slice runs in a task of its own and, once the game runs, after each frame too.
  const SLICE_MS = 4;
  const later = {
    jobs: [],  // {piece, done}, in order
    timer: 0,
    add(piece) {
      return new Promise((done) => {
        this.jobs.push({piece, done});
        this.soon();
      });
    },
    slice() {
      const end = performance.now() + SLICE_MS;
      while (this.jobs.length) {
        const job = this.jobs[0];
        if (!job.piece()) {
          this.jobs.shift();
          job.done();
        }
        if (performance.now() >= end) break;
      }
    },
    soon() {
      if (this.timer) return;
      this.timer = setTimeout(() => {
        this.timer = 0;
        this.slice();
        if (this.jobs.length) this.soon();
      }, 0);
    },
  };

  if (typeof createSkerritCore !== 'function') {
    say('Skerrit could not load.');
    return;
  }
  const page = {openLink, keepReplay, storageFailed};
  const loaded = createSkerritCore({
    skerritPage: page,
    instantiateWasm,
    print: (t) => console.info(t),
    printErr: (t) => console.warn(t),
  });
  // Drawing is set up while the game downloads.
  const drawing = startDrawing().then((painter) => {
    if (!painter) say('This browser cannot draw the game (WebGL is off or missing).');
    return painter;
  }, (e) => {
    say('Skerrit could not start.');
    console.error('Skerrit could not start: ' + (e && e.message || e));
    return null;
  });
  loaded.then(async (core) => {
    const painter = await drawing;
    if (!painter) return null;
    // The pictures the opening shows, before it; the others wait for the first frame.
    const opening = core._sk_opening_art();
    let nextArt = 0;
    await later.add(() => nextArt < opening && (core._sk_prepare_art(nextArt++), nextArt < opening));
    await new Promise((resolve) => setTimeout(resolve, 0));  // the start, a task of its own
    return {core, painter, nextArt};
  }).then((parts) => parts && start(parts)).catch((e) => {
    say(outOfMemory(e) ? 'Skerrit could not start: it needs more memory than this browser gives the page.' : 'Skerrit could not start.');
    console.error('Skerrit could not start: ' + (e && e.message || e));
  });
})();
