// The page's half of the browser host: animation frames, the canvas (WebGL), pointers, sound
// (WebAudio), visibility and the service worker. The game, its saves and its pictures live in
// the wasm (src/app/web); this file only carries things across.
(function () {
  'use strict';

  // The numbers between @ signs are written in by the build from the C++ side (scripts/web.sh).
  const STRIDE = @DRAW_STRIDE@;  // floats per row of the packed render list (WebDraw.h)
  const RATE = @SAMPLE_RATE@;  // the mixer's output rate
  const KIND_SOLID = @DRAW_SOLID@, KIND_PICTURE = @DRAW_PICTURE@, KIND_TEXT = @DRAW_TEXT@;
  const POINTER_DOWN = @POINTER_DOWN@, POINTER_MOVE = @POINTER_MOVE@, POINTER_UP = @POINTER_UP@, POINTER_CANCEL = @POINTER_CANCEL@;
  const REPLAY_MOST_BYTES = @REPLAY_MOST_BYTES@;  // the replay reader's cap, packed or not (ReplayFormat.h)
  const AD_FILLS = @AD_FILLS@;  // ?ads= words: the house ads' answers (AdFill.h)
  const FRAME_SAMPLES = 600;
  const VERSION = '@VERSION@';     // the build's, as the offline copy has it (sw.js)
  const WASM_BYTES = @WASM_BYTES@;  // the wasm's size as it unpacks, for the loading line

  const MOST_PIXEL_RATIO = 2;  // canvas pixels a CSS pixel, at most
  const SIDEWAYS = '(orientation: landscape) and (pointer: coarse) and (max-height: 600px)';  // as index.html's style

  const canvas = document.getElementById('game');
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

  // A line in place of the game (why it cannot run); the loading progress never covers one.
  let said = false;
  function say(text) {
    said = true;
    loading.textContent = text;
    loading.hidden = false;
  }

  // ---- Drawing: one WebGL program, quads batched per texture, tinted by vertex colour ----

  const VERTEX_SHADER = `
    attribute vec2 aPos; attribute vec2 aUv; attribute vec4 aColor;
    uniform vec2 uSize; varying vec2 vUv; varying vec4 vColor;
    void main() {
      gl_Position = vec4(aPos.x / uSize.x * 2.0 - 1.0, 1.0 - aPos.y / uSize.y * 2.0, 0.0, 1.0);
      vUv = aUv; vColor = aColor;
    }`;
  const FRAGMENT_SHADER = `
    precision mediump float;
    uniform sampler2D uTex; varying vec2 vUv; varying vec4 vColor;
    void main() { gl_FragColor = texture2D(uTex, vUv) * vColor; }`;

  const MAX_QUADS = 4096;
  const VERTEX_BYTES = 20;  // x, y, u, v as floats, then r, g, b, a as bytes

  class Painter {
    constructor(canvas) {
      this.canvas = canvas;
      this.pictures = new Map();  // id -> texture
      this.texts = new Map();     // "px|text" -> {tex, w, h, used}
      this.frame = 0;
      this.lost = false;
      this.stale = true;  // the canvas does not show the last frame drawn (cleared, or new pictures)
      this.textCanvas = document.createElement('canvas');
      this.textCtx = this.textCanvas.getContext('2d');
      this.gl = canvas.getContext('webgl', {alpha: false, antialias: false, depth: false, stencil: false,
                                            premultipliedAlpha: false, preserveDrawingBuffer: false});
      if (this.gl) this.setUp();
    }

    setUp() {
      const gl = this.gl;
      const shader = (type, source) => {
        const s = gl.createShader(type);
        gl.shaderSource(s, source);
        gl.compileShader(s);
        return s;
      };
      const p = gl.createProgram(), vs = shader(gl.VERTEX_SHADER, VERTEX_SHADER);
      const fs = shader(gl.FRAGMENT_SHADER, FRAGMENT_SHADER);
      gl.attachShader(p, vs);
      gl.attachShader(p, fs);
      gl.linkProgram(p);
      // One wait for the drawing process, not one a shader: their logs only when it failed.
      if (!gl.getProgramParameter(p, gl.LINK_STATUS) && !gl.isContextLost())
        throw new Error('shaders: ' + [gl.getShaderInfoLog(vs), gl.getShaderInfoLog(fs), gl.getProgramInfoLog(p)].join(' '));
      gl.useProgram(p);
      this.uSize = gl.getUniformLocation(p, 'uSize');
      const aPos = gl.getAttribLocation(p, 'aPos'), aUv = gl.getAttribLocation(p, 'aUv');
      const aColor = gl.getAttribLocation(p, 'aColor');

      this.bytes = new ArrayBuffer(MAX_QUADS * 4 * VERTEX_BYTES);
      this.floats = new Float32Array(this.bytes);
      this.colors = new Uint8Array(this.bytes);
      this.vbo = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, this.vbo);
      gl.bufferData(gl.ARRAY_BUFFER, this.bytes.byteLength, gl.DYNAMIC_DRAW);
      gl.enableVertexAttribArray(aPos);
      gl.vertexAttribPointer(aPos, 2, gl.FLOAT, false, VERTEX_BYTES, 0);
      gl.enableVertexAttribArray(aUv);
      gl.vertexAttribPointer(aUv, 2, gl.FLOAT, false, VERTEX_BYTES, 8);
      gl.enableVertexAttribArray(aColor);
      gl.vertexAttribPointer(aColor, 4, gl.UNSIGNED_BYTE, true, VERTEX_BYTES, 16);
      const index = new Uint16Array(MAX_QUADS * 6);
      for (let q = 0; q < MAX_QUADS; ++q) index.set([q * 4, q * 4 + 1, q * 4 + 2, q * 4, q * 4 + 2, q * 4 + 3], q * 6);
      gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, gl.createBuffer());
      gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, index, gl.STATIC_DRAW);

      gl.enable(gl.BLEND);
      gl.blendFuncSeparate(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA, gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
      gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
      this.white = this.texture(1, 1, new Uint8Array([255, 255, 255, 255]));
      this.quads = 0;
      this.bound = null;
      this.xy = new Float32Array(8);
      this.uv = new Float32Array(8);
      this.unitUv = new Float32Array([0, 0, 1, 0, 1, 1, 0, 1]);
      // Until the game's first frame, the page's own colour rather than an opaque black.
      const [r, g, b] = (getComputedStyle(document.body).backgroundColor.match(/\d+/g) || [0, 0, 0]).map(Number);
      gl.clearColor(r / 255, g / 255, b / 255, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
    }

    texture(w, h, pixels) {
      // Binding the new texture to fill it would otherwise draw the quads queued so far with it
      // (a new score's text showed on the heart icon for a frame).
      this.flush();
      const gl = this.gl, t = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, t);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      if (pixels instanceof HTMLCanvasElement)
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
      else
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, w, h, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
      this.bound = null;
      return t;
    }

    upload(id, w, h, rgba) {
      if (!this.gl || this.lost) return;
      const old = this.pictures.get(id);
      if (old) this.gl.deleteTexture(old);
      this.pictures.set(id, this.texture(w, h, rgba));
      this.stale = true;
    }

    release(id) {
      const t = this.pictures.get(id);
      if (t && this.gl) this.gl.deleteTexture(t);
      this.pictures.delete(id);
    }

    // A lost context takes every texture with it; the wasm hands the pictures over again.
    contextLost() {
      this.lost = true;
      this.pictures.clear();
      this.texts.clear();
    }
    contextRestored() {
      this.lost = false;
      this.stale = true;
      this.setUp();
    }

    // Texts are drawn by the browser (its sans-serif) into a texture once, at a size rounded
    // to 4 px so a growing label does not make one per frame; the quad scales the rest.
    textTexture(text, px) {
      const size = Math.max(4, Math.min(512, Math.ceil(px / 4) * 4));
      const key = size + '|' + text;
      let t = this.texts.get(key);
      if (!t) {
        const ctx = this.textCtx, font = 'bold ' + size + 'px sans-serif';
        ctx.font = font;
        const w = Math.max(1, Math.ceil(ctx.measureText(text).width) + 2), h = Math.ceil(size * 1.25);
        this.textCanvas.width = w;
        this.textCanvas.height = h;
        ctx.font = font;  // resizing the canvas resets its state
        ctx.textBaseline = 'middle';
        ctx.fillStyle = '#fff';
        ctx.clearRect(0, 0, w, h);
        ctx.fillText(text, 1, h / 2);
        t = {tex: this.texture(w, h, this.textCanvas), w, h, size};
        this.texts.set(key, t);
      }
      t.used = this.frame;
      return t;
    }

    sweepTexts() {
      for (const [key, t] of this.texts)
        if (this.frame - t.used > 300) {
          this.gl.deleteTexture(t.tex);
          this.texts.delete(key);
        }
    }

    flush() {
      if (!this.quads) return;
      const gl = this.gl;
      gl.bufferSubData(gl.ARRAY_BUFFER, 0, new Uint8Array(this.bytes, 0, this.quads * 4 * VERTEX_BYTES));
      gl.drawElements(gl.TRIANGLES, this.quads * 6, gl.UNSIGNED_SHORT, 0);
      this.quads = 0;
    }

    bind(tex) {
      if (tex === this.bound) return;
      this.flush();
      this.gl.bindTexture(this.gl.TEXTURE_2D, tex);
      this.bound = tex;
    }

    // xy and uv: four corners each (top-left, top-right, bottom-right, bottom-left).
    quad(tex, xy, uv, r, g, b, a) {
      this.bind(tex);
      if (this.quads === MAX_QUADS) this.flush();
      const f = this.floats, c = this.colors;
      const cr = clampByte(r), cg = clampByte(g), cb = clampByte(b), ca = clampByte(a);
      let o = this.quads * 4 * (VERTEX_BYTES / 4);
      for (let i = 0; i < 4; ++i, o += VERTEX_BYTES / 4) {
        f[o] = xy[i * 2];
        f[o + 1] = xy[i * 2 + 1];
        f[o + 2] = uv[i * 2];
        f[o + 3] = uv[i * 2 + 1];
        const cb0 = (o + 4) * 4;
        c[cb0] = cr; c[cb0 + 1] = cg; c[cb0 + 2] = cb; c[cb0 + 3] = ca;
      }
      ++this.quads;
    }

    draw(rows, count, textAt, clear) {
      if (!this.gl || this.lost) return;
      const gl = this.gl;
      ++this.frame;
      gl.viewport(0, 0, this.canvas.width, this.canvas.height);
      gl.uniform2f(this.uSize, this.canvas.width, this.canvas.height);
      gl.clearColor(((clear >> 16) & 255) / 255, ((clear >> 8) & 255) / 255, (clear & 255) / 255, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
      gl.bindBuffer(gl.ARRAY_BUFFER, this.vbo);
      const xy = this.xy, uv = this.uv;
      for (let i = 0; i < count; ++i) {
        const o = i * STRIDE, kind = rows[o], ref = rows[o + 1];
        const r = rows[o + 18], g = rows[o + 19], b = rows[o + 20], a = rows[o + 21];
        if (kind === KIND_TEXT) {
          const text = textAt(ref);
          if (!text) continue;
          const px = rows[o + 22], align = rows[o + 23];
          const t = this.textTexture(text, px), scale = px / t.size;
          const w = t.w * scale, h = t.h * scale;
          const x0 = rows[o + 2], y0 = rows[o + 3], x1 = rows[o + 6], y1 = rows[o + 7];
          const x = align === 0 ? x0 : align === 2 ? x1 - w : (x0 + x1 - w) / 2, y = (y0 + y1 - h) / 2;
          xy[0] = x; xy[1] = y; xy[2] = x + w; xy[3] = y; xy[4] = x + w; xy[5] = y + h; xy[6] = x; xy[7] = y + h;
          this.quad(t.tex, xy, this.unitUv, r, g, b, a);
          continue;
        }
        let tex = this.white;
        if (kind === KIND_PICTURE) {
          tex = this.pictures.get(ref);
          if (!tex) continue;
        }
        for (let k = 0; k < 8; ++k) {
          xy[k] = rows[o + 2 + k];
          uv[k] = rows[o + 10 + k];
        }
        this.quad(tex, xy, uv, r, g, b, a);
      }
      this.flush();
      this.stale = false;
      if (this.frame % 60 === 0) this.sweepTexts();
    }
  }

  function clampByte(v) {
    return v <= 0 ? 0 : v >= 1 ? 255 : Math.round(v * 255);
  }

  // ---- Sound: the mixer's samples, played on the audio thread (sound.js) ----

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
  // link copied where there is none (said in the notice line).
  async function shareBest() {
    const best = (await keptReplays()).best;
    if (!best) return;
    if (typeof navigator.share === 'function') {
      navigator.share({title: 'Skerrit', text: 'My best run in Skerrit', url: best.link}).catch(() => {});
      return;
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
      if (canvas.width !== playback[0] || canvas.height !== playback[1]) {
        canvas.width = playback[0];
        canvas.height = playback[1];
        run.painter.stale = true;
      }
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
      canvas.width = w;
      canvas.height = h;
      run.painter.stale = true;  // resizing clears it
      run.core._sk_resize(w, h);
    }
  }

  // ---- A lost drawing context: the game stands still until it is back ----

  function watchDrawing(run) {
    const {core, painter} = run;
    canvas.addEventListener('webglcontextlost', (e) => {
      e.preventDefault();
      painter.contextLost();
      core._sk_drawing_lost(1);  // nothing runs that the player cannot see
    });
    canvas.addEventListener('webglcontextrestored', () => {
      painter.contextRestored();
      core._sk_pictures_lost();
      core._sk_drawing_lost(0);  // waits for a tap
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
    const [x, y] = canvasPoint(e);
    run.core._sk_pointer(kind, e.pointerId, x, y);
    if (kind === POINTER_DOWN && run.core._sk_take_share()) shareBest();
    if (kind === POINTER_DOWN && run.core._sk_take_play()) window.location.assign(window.location.pathname);
    if (kind === POINTER_DOWN && canvas.setPointerCapture) {
      try { canvas.setPointerCapture(e.pointerId); } catch (err) { /* a pointer that is already gone */ }
    }
    if (kind === POINTER_DOWN || kind === POINTER_UP) firstTaps(run, e.pointerType === 'touch');
  }

  function canvasPoint(e) {
    const r = canvas.getBoundingClientRect();
    return [(e.clientX - r.left) * canvas.width / Math.max(1, r.width),
            (e.clientY - r.top) * canvas.height / Math.max(1, r.height)];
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
      run.painter.draw(core.HEAPF32.subarray(p, p + count * STRIDE), count, run.textAt, colour);
      ++run.drawn;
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
    if (!loading.hidden && loadingPainted) loading.hidden = true;
    if (run.frames % 30 === 0) updates.maybeTake(run.canSwitchBuild);
  }

  // After the first frame, between frames: the music (before a tap can ask for it, in the
  // usual case), then the pictures the opening does not show; and the check for a new build.
  function afterFirstFrame(run) {
    const core = run.core;
    later.add(() => !core._sk_prepare_sounds()).then(() => {
      run.soundsMadeMs = performance.now();
      run.sound.prepare();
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
          canvas: [canvas.width, canvas.height],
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
  // counted for the loading line.
  function instantiateWasm(imports, done) {
    fetch('skerrit-core.wasm', {credentials: 'same-origin'}).then((response) => {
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
  let painter;
  try {
    painter = new Painter(canvas);
  } catch (e) {
    say('Skerrit could not start.');
    console.error('Skerrit could not start: ' + (e && e.message || e));
    return;
  }
  if (!painter.gl) {
    say('This browser cannot draw the game (WebGL is off or missing).');
    return;
  }
  loaded.then(async (core) => {
    // The pictures the opening shows, before it; the others wait for the first frame.
    const opening = core._sk_opening_art();
    let nextArt = 0;
    await later.add(() => nextArt < opening && (core._sk_prepare_art(nextArt++), nextArt < opening));
    await new Promise((resolve) => setTimeout(resolve, 0));  // the start, a task of its own
    return {core, painter, nextArt};
  }).then(start).catch((e) => {
    say(outOfMemory(e) ? 'Skerrit could not start: it needs more memory than this browser gives the page.' : 'Skerrit could not start.');
    console.error('Skerrit could not start: ' + (e && e.message || e));
  });
})();
