// The game's drawing: the packed render list drawn with WebGL (one program, quads batched per
// texture, tinted by vertex colour). The page runs it in a worker on an OffscreenCanvas where it
// can: a browser drawing WebGL in software copies every presented frame back, tens of
// milliseconds on a slow phone, and in the worker that copy leaves the main thread free.
// Elsewhere the page draws with it itself.
// The numbers between @ signs are written in by the build from the C++ side (scripts/web.sh).
(function () {
  'use strict';

  const STRIDE = @DRAW_STRIDE@;  // floats per row of the packed render list (WebDraw.h)
  const KIND_PICTURE = @DRAW_PICTURE@, KIND_TEXT = @DRAW_TEXT@;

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
    // canvas: the page's canvas or the OffscreenCanvas handed to the worker; background: the
    // page's first colour [r, g, b], shown until the game's first frame.
    constructor(canvas, background) {
      this.canvas = canvas;
      this.background = background;
      this.pictures = new Map();  // id -> texture
      this.texts = new Map();     // "px|text" -> {tex, w, h, used}
      this.frame = 0;
      this.lost = false;
      this.stale = true;  // the canvas does not show the last frame drawn (cleared, or new pictures)
      this.textCanvas = typeof document === 'object' ? document.createElement('canvas') : new OffscreenCanvas(1, 1);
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
      const [r, g, b] = this.background;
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
      if (!ArrayBuffer.isView(pixels))  // a canvas of text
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

    get width() { return this.canvas.width; }
    get height() { return this.canvas.height; }
    // The canvas's pixels; resizing clears it.
    resize(w, h) {
      if (this.canvas.width === w && this.canvas.height === h) return;
      this.canvas.width = w;
      this.canvas.height = h;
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

    // False when nothing could be drawn (no context).
    draw(rows, count, textAt, clear) {
      if (!this.gl || this.lost) return false;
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
      return true;
    }
  }

  function clampByte(v) {
    return v <= 0 ? 0 : v >= 1 ? 255 : Math.round(v * 255);
  }

  self.SkerritPainter = Painter;
  if (typeof WorkerGlobalScope === 'undefined' || !(self instanceof WorkerGlobalScope)) return;

  // ---- In the worker: the page's messages, in order ----
  // {canvas, background}: the canvas handed over; answered 'ready', or 'failed' where this
  // browser has no WebGL here (the page then draws itself, on a fresh canvas).
  // {upload: id, w, h, rgba} and {release: id}: pictures, as the wasm hands them over.
  // {rows, count, texts, clear, w, h}: a frame (texts by row ref); answered 'drawn'.
  // A lost context is told ('lost', then 'restored'): the wasm hands its pictures over again.
  let painter = null;
  self.onmessage = (e) => {
    const m = e.data;
    if (m.canvas) {
      const canvas = m.canvas;
      canvas.addEventListener('webglcontextlost', (event) => {
        event.preventDefault();
        painter.contextLost();
        self.postMessage('lost');
      });
      canvas.addEventListener('webglcontextrestored', () => {
        painter.contextRestored();
        self.postMessage('restored');
      });
      try {
        painter = new Painter(canvas, m.background);
      } catch (err) {
        console.warn('drawing in a worker: ' + (err && err.message || err));
      }
      self.skerritPainter = painter;  // for tests
      self.postMessage(painter && painter.gl ? 'ready' : 'failed');
    } else if (m.upload !== undefined) {
      painter.upload(m.upload, m.w, m.h, m.rgba);
    } else if (m.release !== undefined) {
      painter.release(m.release);
    } else if (m.rows) {
      painter.resize(m.w, m.h);
      painter.draw(m.rows, m.count, (ref) => m.texts[ref], m.clear);
      self.postMessage('drawn');
    }
  };
})();
