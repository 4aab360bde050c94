// The browser build played in a real Chromium on a phone-sized screen: taps, points, a death,
// a restart from the game-over screen, a lost WebGL context, saves across reloads, a hidden
// page, offline play, one download a file, keys, sound at 4x CPU throttling, a rewarded video,
// a phone on its side, no WebAudio, a damaged save, storage that keeps nothing, hostile replay
// links, a replay with a long step, a new build reaching a returning player, and the whole loop
// by gamepad alone and by keys alone (loop.mjs).
// Build first (bash scripts/web.sh --build-only); SKERRIT_SITE overrides the folder served (a
// copy of it is served: the update test publishes into the copy), CHROMIUM the browser,
// SKERRIT_SCREENSHOT where the screenshot goes.
import {after, before, describe, it} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';
import {PAD, keyHands, padHands, playLoop, stubPad} from './loop.mjs';
import {PHONE, launchPhone, serve} from './phone.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const SITE = process.env.SKERRIT_SITE || path.join(ROOT, 'build-web/site');
const SHOT = process.env.SKERRIT_SCREENSHOT || path.join(ROOT, 'build-web/browser-test.png');
const METRICS = path.join(path.dirname(SHOT), 'browser-metrics.json');
// The native game, which plays the page's replays (the folder scripts/web.sh builds it in).
const NATIVE = process.env.SKERRIT_NATIVE || path.join(ROOT, 'build-web/native/skerrit');
const SEED = 7;
// The store page the rate prompt opens, as scripts/web-test.sh built it; without one the prompt
// never shows.
const STORE_URL = process.env.SKERRIT_STORE_URL || '';
// The wall stays still: this test taps at the pace of a browser driven from outside, which a
// loaded machine slows far below a player's.
// No house ads but where a test asks for them: an interstitial at each game over would hold
// the game-over screen back.
const QUERY = '?seed=' + SEED + '&hold-wall&ads=none';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A replay file (docs/REPLAY.md) of one scene at the phone's size with the records given (a
// Buffer), for links no game made.
function replayFile(records) {
  const out = [];
  const varint = (v) => { do { out.push((v % 128) + (v >= 128 ? 128 : 0)); v = Math.floor(v / 128); } while (v > 0); };
  const fixed = (n, write) => { const b = Buffer.alloc(n); write(b); out.push(...b); };
  const text = (t) => { varint(Buffer.byteLength(t)); out.push(...Buffer.from(t)); };
  out.push(...Buffer.from('SKRP'));
  varint(1);
  out.push(0x53);  // 'S'
  text('0.1.0');
  varint(SEED);
  fixed(16, (b) => { b.writeBigUInt64LE(1n, 0); b.writeBigUInt64LE(3n, 8); });  // the generator
  varint(0);
  fixed(16, () => {});  // game and real time
  fixed(12, (b) => { b.writeFloatLE(1 / 60, 0); b.writeFloatLE(1 / 60, 4); b.writeFloatLE(1, 8); });
  varint(PHONE.width * 3);
  varint(PHONE.height * 3);
  out.push(1, 1);  // no ads, the wall held
  varint(0); varint(0); varint(0);  // no saves, no waiting pointers, no fingers held
  const end = Buffer.alloc(25);
  end[0] = 0x81;  // the end: 0 frames (a wrong count: such a file never plays to its end)
  return Buffer.concat([Buffer.from(out), records, end]);
}
// One frame's record with `count` events before it, written by `each(i)` into a Buffer.
function frameWith(count, eventBytes, each) {
  const head = [0x67];
  for (let v = count; ; v = Math.floor(v / 128)) { head.push((v % 128) + (v >= 128 ? 128 : 0)); if (v < 128) break; }
  const body = Buffer.alloc(count * eventBytes);
  for (let i = 0; i < count; ++i) each(body, i * eventBytes, i);
  return Buffer.concat([Buffer.from(head), body]);
}
const linkOf = (bytes) => '?replay#' + bytes.toString('base64url');

// In the page: counts draws made while the bound texture is one just bound to be filled, not
// bound to draw with (the quads queued before a new text was made took that text's pixels).
function watchTextureFills() {
  const gl = WebGLRenderingContext.prototype;
  const {bindTexture, texImage2D, drawElements} = gl;
  let filling = false;
  window.skerritDrawsWithAFillingTexture = 0;
  gl.bindTexture = function (...a) { filling = false; return bindTexture.apply(this, a); };
  gl.texImage2D = function (...a) { filling = true; return texImage2D.apply(this, a); };
  gl.drawElements = function (...a) {
    if (filling) ++window.skerritDrawsWithAFillingTexture;
    return drawElements.apply(this, a);
  };
}

// In the page: every call of navigator.vibrate (a phone's buzz), navigator.share (the
// system's share sheet), the clipboard's writeText and window.open (the store page), kept.
// The share sheet, as a browser's, opens only within 5 s of a gesture: a key, a click or a
// lifted finger; a gamepad's press is none. (Told by those events: the test's own calls into the
// page count as gestures to Chromium.)
function watchHostCalls() {
  let gesture = -1e9;
  for (const type of ['keydown', 'mousedown', 'pointerup', 'touchend'])
    window.addEventListener(type, (e) => { if (e.isTrusted && e.key !== 'Escape') gesture = performance.now(); }, true);
  window.skerritBuzzes = [];
  window.skerritShared = [];
  window.skerritCopied = [];
  window.skerritOpened = [];
  window.open = (url) => { window.skerritOpened.push(String(url)); return null; };
  Object.defineProperty(Navigator.prototype, 'vibrate', {
    configurable: true,
    value: (pattern) => { window.skerritBuzzes.push(pattern); return true; },
  });
  Object.defineProperty(Navigator.prototype, 'share', {
    configurable: true,
    value: (data) => {
      if (performance.now() - gesture > 5000) return Promise.reject(new DOMException('no gesture', 'NotAllowedError'));
      window.skerritShared.push(data);
      return Promise.resolve();
    },
  });
  if (window.Clipboard) {
    Clipboard.prototype.writeText = (text) => { window.skerritCopied.push(text); return Promise.resolve(); };
  }
}

describe('the game in a phone browser', () => {
  let server, base, context, page, profile, site, log;
  const errors = [];  // console errors and uncaught page errors, in order
  const metrics = {};

  before(async () => {
    assert.ok(fs.existsSync(path.join(SITE, 'index.html')), SITE + ' is not built: bash scripts/web.sh --build-only');
    profile = fs.mkdtempSync(path.join(os.tmpdir(), 'skerrit-chromium-'));
    site = path.join(profile, 'site');
    fs.cpSync(SITE, site, {recursive: true});
    log = path.join(profile, 'requests.log');
    // As a common static host serves: validators, and every file but sw.js fresh for 10 minutes.
    ({server, base} = await serve(site, log, ['--max-age', '600']));
    context = await launchPhone(profile);
    await context.addInitScript(watchTextureFills);
    await context.addInitScript(watchHostCalls);
    page = context.pages()[0] || await context.newPage();
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', (e) => errors.push('uncaught: ' + e.message));
  });

  after(async () => {
    if (Object.keys(metrics).length) fs.writeFileSync(METRICS, JSON.stringify(metrics, null, 2) + '\n');
    await context?.close();
    server?.kill();
    if (profile) fs.rmSync(profile, {recursive: true, force: true});
  });

  const snap = () => page.evaluate(() => window.skerrit.snapshot());
  const stats = () => page.evaluate(() => window.skerrit.stats());

  async function until(what, test, ms = 8000) {
    const end = Date.now() + ms;
    let s;
    while (Date.now() < end) {
      s = await snap();
      if (test(s)) return s;
      await sleep(20);
    }
    assert.fail('waited ' + ms + ' ms for ' + what + '; last points ' + s?.points + ', player ' + JSON.stringify(s?.player));
  }

  async function open(query = QUERY) {
    await page.goto(base + query);
    await page.waitForFunction(() => window.skerrit && window.skerrit.stats().frames > 2, null, {timeout: 10000});
  }

  // A tap in the middle of one half of the screen, as a finger (CSS pixels).
  async function tap(side) {
    const box = await page.evaluate(() => {
      const r = document.getElementById('game').getBoundingClientRect();
      return {x: r.left, y: r.top, w: r.width, h: r.height};
    });
    await page.touchscreen.tap(box.x + box.w * (side === 'left' ? 0.25 : 0.75), box.y + box.h * 0.5);
  }

  // Is there a step dx across from the one the block stands on? (By x alone: a new step may
  // still be rising into place.)
  function stepAt(s, dx) {
    const px = s.player[0];
    return s.platforms.some((p) => Math.abs(p.x - (px + dx)) < 0.3);
  }

  // Long hops where they land, so the spike wall falls behind however slow the machine is.
  async function hopSafely(side) {
    const s = await snap();
    side = side || (stepAt(s, 6) ? 'right' : 'left');
    assert.ok(stepAt(s, side === 'right' ? 6 : 3), 'a step to land on with a ' + side + ' hop');
    await tap(side);
    return until('a landing after a ' + side + ' hop', (n) => n.points > s.points);
  }

  // Fully shown: a tap in the last frames of the screen's entrance is not taken, though the
  // button already says it is clickable.
  const restartButton = (s) => (s.ui || []).find((u) => /restart/i.test(u.name) && u.active && u.clickable &&
                                                       u.opacity >= 1);

  it('loads and draws its first frame', async () => {
    await open();
    const st = await stats();
    metrics.firstFrameMsColdLoad = st.firstFrameMs;
    assert.deepEqual(st.canvas, [PHONE.width * 2, PHONE.height * 2], 'the canvas is CSS pixels × devicePixelRatio, at most 2');
    assert.equal(st.drawing, 'worker', 'drawn off the main thread');
    assert.deepEqual(await page.workers()[0].evaluate(() => [self.skerritPainter.width, self.skerritPainter.height]),
                     st.canvas, 'the worker draws at that size');
    // The loading line goes once the worker has drawn a frame, a frame or two after the game's first.
    await page.waitForFunction(() => document.getElementById('loading').hidden, null, {timeout: 5000});
    const s = await snap();
    assert.deepEqual(s.player, [0, 0.5]);
    assert.equal(s.points, 0);
    assert.deepEqual(errors, []);
  });

  it('hops on taps to the left and right and counts the points', async () => {
    let s = await hopSafely('right');
    assert.equal(s.points, 2, 'a long hop scores 2');
    assert.equal(s.player[0], 6);
    s = await hopSafely('left');
    assert.equal(s.points, 3, 'a short hop scores 1');
    assert.equal(s.player[0], 9);
    const label = (s.ui || []).find((u) => u.name === 'ScoreText');
    if (label) assert.equal(label.text, '3', 'the points show on the screen');
    assert.equal((await stats()).sound, 'running', 'sound started with the first taps');
    assert.deepEqual(errors, []);
  });

  // A frame that would show what the canvas shows is not drawn (nor read back and presented);
  // the game steps all the same, and the first frame that changes the picture is drawn.
  it('leaves the canvas as it is while the picture stands still, and draws again when it changes', async () => {
    await page.keyboard.press('KeyP');
    await page.waitForFunction(() => window.skerrit.stats().paused);
    await sleep(500);  // the "paused" line in, the screen still
    const before = await stats();
    await sleep(1000);
    const still = await stats();
    assert.ok(still.frames - before.frames >= 10, 'frames run: ' + (still.frames - before.frames));
    assert.equal(still.drawnFrames, before.drawnFrames, 'none drawn while paused');
    await page.keyboard.press('Escape');
    // The "paused" line goes: drawn.
    await page.waitForFunction((n) => window.skerrit.stats().drawnFrames > n, still.drawnFrames, {timeout: 5000});
    assert.equal((await stats()).paused, false);
    assert.deepEqual(errors, []);
  });

  it('dies on a hop into a gap and restarts from the game-over screen', async (t) => {
    let s = await snap();
    for (let i = 0; i < 20; ++i) {
      if (!stepAt(s, 3)) { await tap('left'); break; }
      if (!stepAt(s, 6)) { await tap('right'); break; }
      s = await hopSafely();
    }
    const points = s.points;
    s = await until('the score saved at game over', (n) => n.store.SCORE === points && n.store.SCORE_BEST >= points);
    metrics.pointsOfFirstRun = points;
    if (!s.ui) {
      t.skip('the snapshot has no ui list yet: restart through the game-over screen is not covered');
      return;
    }
    s = await until('a clickable restart button', (n) => restartButton(n));
    savedAtGameOver = s.store;
    const button = restartButton(s), scene = s.scene;
    const box = await page.evaluate(() => {
      const r = document.getElementById('game').getBoundingClientRect();
      return {x: r.left, y: r.top, scale: r.width / window.skerrit.stats().canvas[0]};
    });
    const [x, y, w, h] = button.rect;  // screen pixels: left, top, width, height
    await page.touchscreen.tap(box.x + (x + w / 2) * box.scale, box.y + (y + h / 2) * box.scale);
    s = await until('the scene loaded again', (n) => n.scene > scene && !restartButton(n), 10000);
    assert.equal(s.points, 0);
    assert.equal(s.best, points);
    await sleep(1500);  // the opening wipe
    await hopSafely();
    assert.deepEqual(errors, []);
  });

  // Points, best, lives and diamonds as the page saved them, and as a replay ends.
  const KEPT = ['SCORE', 'SCORE_BEST', 'LIFE', 'DIAMOND'];
  const kept = (store) => Object.fromEntries(KEPT.map((k) => [k, store[k] ?? null]));
  let savedAtGameOver = null;

  it('keeps the scene it played and the best run, which replay natively and from a link to the same saves',
     async () => {
    assert.ok(savedAtGameOver, 'the run before ended at a game over');
    const r = await page.evaluate(async () => {
      const k = await window.skerrit.replays(), b64 = (f) => btoa(String.fromCharCode(...f));
      return {last: k.last && b64(k.last.file), best: k.best && b64(k.best.file), link: k.best && k.best.link};
    });
    assert.ok(r.last && r.best, 'both runs kept');
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'skerrit-replay-'));
    try {
      for (const name of ['last', 'best']) {
        const file = path.join(dir, name + '.skr');
        fs.writeFileSync(file, Buffer.from(r[name], 'base64'));
        const trace = execFileSync(NATIVE, ['--headless', '--replay', file, '--trace', '-'], {encoding: 'utf8'});
        const final = JSON.parse(trace.trim().split('\n').pop()).final;
        assert.deepEqual(kept(final.store), kept(savedAtGameOver), 'the ' + name + ' run replayed natively');
      }
    } finally {
      fs.rmSync(dir, {recursive: true, force: true});
    }
    // The best run as one link: the page plays it back, at its own speed, to the same saves.
    assert.match(r.link, /\?replay#[A-Za-z0-9_-]+$/);
    await page.goto(r.link.replace('?replay#', '?replay&speed=4#'));
    await page.waitForFunction(() => window.skerrit && window.skerrit.stats().replay !== 'playing', null,
                               {timeout: 60000});
    assert.equal((await stats()).replay, 'ended');
    assert.deepEqual(kept((await snap()).store), kept(savedAtGameOver));
    await open();
    assert.deepEqual(errors, []);
  });

  // Links are anyone's: each of these ends in one line within 2 s of the page's start, and
  // leaves the saves and kept replays as they were.
  it('refuses hostile replay links in one line each, quickly, and keeps what is stored', async (t) => {
    const recorded = path.join(profile, 'hostile-base.skr');
    execFileSync(NATIVE, ['--headless', '--seed', String(SEED), '--frames', '120', '--tap', '30:left', '--record', recorded]);
    const real = fs.readFileSync(recorded);
    const packed = zlib.deflateSync(real);
    // Focus changes are one byte each: 60 M of them pack into a link of about 80 KB.
    const oversized = zlib.deflateSync(replayFile(frameWith(60e6, 1, (b, at) => { b[at] = 3; })));
    // 400 k fingers down in one frame, each at the last place (no x and y).
    const fingers = zlib.deflateSync(replayFile(frameWith(400e3, 4, (b, at, i) => {
      b[at] = 0x80;
      const z = (i + 1) * 2;
      b[at + 1] = (z & 127) | 128; b[at + 2] = ((z >> 7) & 127) | 128; b[at + 3] = z >> 14;
    })));
    // 256 MB of nothing after a replay's first bytes, packed into about 250 KB.
    const inflating = zlib.deflateSync(Buffer.concat([Buffer.from('SKRP\x01S'), Buffer.alloc(256 << 20)]));
    const LINKS = [
      {name: 'not base64', link: '?replay#%%%not*base64!', says: /not base64/},
      {name: 'truncated, packed', link: linkOf(packed).slice(0, 8 + ((linkOf(packed).length - 8) >> 3) * 4), says: /cut short/},
      {name: 'truncated, plain', link: linkOf(real.subarray(0, real.length * 0.6 | 0)), says: /truncated|cut short/},
      {name: 'inflating', link: linkOf(inflating), says: /unpacks to more than 64 MB/},
      {name: 'oversized', link: linkOf(oversized), says: /more events/},
      {name: 'many fingers', link: linkOf(fingers), says: /more events/},
    ];
    await page.goto('about:blank');  // the game gone, its saves written
    const hostile = await context.newPage();
    t.after(() => hostile.close());
    const stored = () => hostile.evaluate(() => JSON.stringify(Object.entries(localStorage).sort()));
    await hostile.goto(base + '?replay');  // a page of the site that plays nothing
    const before = await stored();
    assert.match(before, /skerrit\.replay\.last/);
    await hostile.addInitScript(() => {
      document.addEventListener('DOMContentLoaded', () => {
        const line = document.getElementById('loading');
        new MutationObserver(() => {
          if (!window.skerritLineMs && /^This replay cannot be played: /.test(line.textContent)) window.skerritLineMs = performance.now();
        }).observe(line, {childList: true, characterData: true, subtree: true});
      });
    });
    const own = [];
    hostile.on('pageerror', (e) => own.push('uncaught: ' + e.message));
    for (const [i, c] of LINKS.entries()) {
      await hostile.goto(base + c.link.replace('?replay#', '?replay&case=' + i + '#'));  // a page of its own each
      await hostile.waitForFunction(() => window.skerritLineMs, null, {timeout: 10000}).catch(() => {});
      const r = await hostile.evaluate(() => ({ms: window.skerritLineMs, text: document.getElementById('loading').textContent,
                                               shown: !document.getElementById('loading').hidden}));
      t.diagnostic(c.name + ': ' + (r.ms ? r.ms.toFixed(0) + ' ms' : 'no line') + ', ' + r.text);
      assert.ok(r.ms, c.name + ': a line, not "' + r.text + '"');
      assert.ok(r.shown, c.name);
      assert.match(r.text, c.says, c.name);
      assert.ok(r.ms <= 2000, c.name + ': the line came ' + r.ms.toFixed(0) + ' ms after the page started');
      metrics['hostileLinkMs ' + c.name] = r.ms;
    }
    // A file within every bound of the reader (a million focus changes over 250 frames) in a
    // browser that gives the page no more memory than it starts with.
    const big = [];
    for (let f = 0; f < 250; ++f) big.push(frameWith(4000, 1, (b, at) => { b[at] = 3 + (at & 1); }));
    const starved = await context.newPage();
    t.after(() => starved.close());
    await starved.addInitScript(() => {
      WebAssembly.Memory.prototype.grow = () => { throw new RangeError('WebAssembly.Memory.grow(): Maximum memory size exceeded'); };
    });
    starved.on('pageerror', (e) => own.push('uncaught: ' + e.message));
    await starved.goto(base + linkOf(zlib.deflateSync(replayFile(Buffer.concat(big)))));
    await starved.waitForFunction(() => /^This replay cannot be played: /.test(document.getElementById('loading').textContent),
                                  null, {timeout: 5000}).catch(() => {});
    assert.match(await starved.evaluate(() => document.getElementById('loading').textContent),
                 /^This replay cannot be played: it needs more memory than this browser gives the page\.$/);

    assert.equal(await stored(), before, 'the saves and the kept replays are as they were');
    assert.deepEqual(own, []);
    await open();
  });

  it('plays a replay with a 3 s step to its end', async (t) => {
    // A page whose frames stall once for 3 s (its clock jumps), recorded as it plays.
    const stalled = await context.newPage();
    t.after(() => stalled.close());
    await stalled.addInitScript(() => {
      if (!new URLSearchParams(location.search).has('stall')) return;
      const raf = window.requestAnimationFrame.bind(window);
      let n = 0;
      window.requestAnimationFrame = (cb) => raf((now) => cb(++n > 40 ? now + 3000 : now));
    });
    await stalled.goto(base + QUERY + '&stall');
    await stalled.waitForFunction(() => window.skerrit && window.skerrit.stats().frames > 80, null, {timeout: 10000});
    await stalled.goto('about:blank');  // leaving keeps the scene so far
    await stalled.goto(base + QUERY);
    await stalled.waitForFunction(() => window.skerrit && window.skerrit.stats().frames > 2);
    const link = await stalled.evaluate(async () => (await window.skerrit.replays()).last.link);
    await stalled.goto(link.replace('?replay#', '?replay&speed=4#'));
    await stalled.waitForFunction(() => window.skerrit && window.skerrit.stats().replay !== 'playing', null,
                                  {timeout: 30000});
    assert.equal(await stalled.evaluate(() => window.skerrit.stats().replay), 'ended');
    // Its "play" takes a key as a tap: a game of one's own.
    await stalled.keyboard.press('Enter');
    await stalled.waitForFunction(() => !window.location.search && window.skerrit && window.skerrit.stats().replay === '',
                                  null, {timeout: 10000});
  });

  // The context is the drawing worker's (or the page's, where it draws itself).
  async function loseContextFor(p, ms) {
    const lose = (after) => {
      const gl = self.skerritPainter ? self.skerritPainter.gl : document.getElementById('game').getContext('webgl');
      const ext = gl.getExtension('WEBGL_lose_context');
      ext.loseContext();
      setTimeout(() => ext.restoreContext(), after);
    };
    const drawing = await p.evaluate(() => window.skerrit.stats().drawing);
    await (drawing === 'worker' ? p.workers()[0].evaluate(lose, ms) : p.evaluate(lose, ms));
  }

  it('stands still while the WebGL context is lost, and draws again after a tap', async () => {
    assert.ok((await stats()).pictures > 0);
    await loseContextFor(page, 800);
    await page.waitForFunction(() => window.skerrit.stats().pictures === 0, null, {timeout: 5000});
    const lost = await snap();
    assert.equal((await stats()).paused, true, 'nothing runs that the player cannot see');
    await tap('right');  // reaches nothing
    await page.waitForFunction(() => window.skerrit.stats().pictures > 0, null, {timeout: 5000});
    const f = (await stats()).frames;
    await page.waitForFunction((n) => window.skerrit.stats().frames > n + 5, f);
    let s = await snap();
    assert.equal((await stats()).paused, true, 'drawn again, the run waits for a tap');
    assert.equal(s.time, lost.time);
    assert.equal(s.points, lost.points);
    await tap('right');
    await sleep(500);
    s = await snap();
    assert.ok(s.time > lost.time, 'the tap resumed');
    assert.equal(s.points, lost.points, 'and only resumed');
    assert.deepEqual(errors, []);
  });

  it('keeps the best score across a reload', async () => {
    const best = (await snap()).store.SCORE_BEST;
    assert.ok(best > 0);
    await open();
    const s = await snap();
    assert.equal(s.best, best);
    assert.equal(s.store.SCORE_BEST, best);
    metrics.firstFrameMsReload = (await stats()).firstFrameMs;
  });

  it('stands game time still while the page is hidden, and goes on when it is back', async () => {
    const setHidden = (hidden) => page.evaluate((h) => {
      for (const [k, v] of [['visibilityState', h ? 'hidden' : 'visible'], ['hidden', h]])
        Object.defineProperty(document, k, {configurable: true, get: () => v});
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await sleep(300);
    await setHidden(true);
    const t0 = (await snap()).time, f0 = (await stats()).frames;
    await sleep(1000);
    let s = await snap();
    assert.ok((await stats()).frames > f0 + 2, 'the page still got frames');
    assert.equal(s.time, t0, 'game time stood still');
    await setHidden(false);
    await sleep(500);
    assert.equal((await stats()).paused, true, 'back, the run waits for a tap');
    assert.equal((await snap()).time, t0);
    const points = (await snap()).points;
    await tap('right');
    await sleep(1000);
    s = await snap();
    assert.ok(s.time > t0 + 0.5, 'game time goes on');
    assert.equal(s.points, points, 'the tap only resumed');
    assert.deepEqual(errors, []);
  });

  it('plays offline after the first visit', async (t) => {
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, {timeout: 10000});
    await context.setOffline(true);
    try {
      await open();
      metrics.firstFrameMsOffline = (await stats()).firstFrameMs;
      assert.equal((await stats()).drawing, 'worker', 'the drawing worker comes from the offline copy too');
      await sleep(300);
      await hopSafely();
      await page.screenshot({path: SHOT});
      t.diagnostic('screenshot: ' + SHOT);
    } finally {
      await context.setOffline(false);
    }
    assert.deepEqual(errors, []);
  });

  it('downloaded each file once, the offline copy included', async () => {
    const lines = fs.readFileSync(log, 'utf8').trim().split('\n').map((l) => l.split(' '));
    const downloads = new Map();
    for (const [status, url] of lines)
      if (status === '200') downloads.set(url, (downloads.get(url) || 0) + 1);
    for (const f of ['/skerrit-core.wasm', '/skerrit-core.js', '/skerrit.js', '/sound.js', '/draw.js'])
      assert.equal(downloads.get(f), 1, f + ' downloaded once');
    for (const [url, n] of downloads) assert.equal(n, 1, url + ' downloaded ' + n + ' times');
    const wasm = await page.evaluate(() => fetch('skerrit-core.wasm', {cache: 'no-store'}).then((r) => r.headers.get('content-type')));
    assert.equal(wasm, 'application/wasm');
  });

  it('plays from the keys as the window does', async () => {
    await open();
    await sleep(300);
    let s = await snap();
    const side = stepAt(s, 6) ? 'ArrowRight' : 'ArrowLeft';
    await page.keyboard.press(side);
    s = await until('a landing after a key', (n) => n.points > s.points);
    await page.keyboard.press('KeyP');
    assert.equal((await stats()).paused, true, 'P pauses');
    const t0 = (await snap()).time;
    await page.keyboard.press('KeyD');
    await sleep(300);
    assert.equal((await snap()).time, t0);
    await page.keyboard.press('Escape');
    assert.equal((await stats()).paused, false, 'Escape resumes');
    assert.equal((await snap()).points, s.points, 'no hop was kept for later');
    s = await snap();
    await page.keyboard.press(stepAt(s, 6) ? 'KeyD' : 'KeyA');
    await until('a landing after A or D', (n) => n.points > s.points);
    assert.equal(await page.evaluate(() => !!document.fullscreenElement), false, 'keys ask for no full screen');
    assert.deepEqual(errors, []);
  });

  it('buzzes for each diamond and once, longer, for the death, never for a hop', async () => {
    await open();
    let s = await snap();
    const diamonds = s.diamonds;
    for (let i = 0; i < 20; ++i) {
      if (!stepAt(s, 3)) { await tap('left'); break; }
      if (!stepAt(s, 6)) { await tap('right'); break; }
      s = await hopSafely();
      assert.deepEqual(await page.evaluate(() => window.skerritBuzzes.filter((b) => b !== 30)), [],
                       'no buzz but a diamond\'s before the death');
    }
    await page.waitForFunction(() => window.skerritBuzzes.includes(250), null, {timeout: 8000});
    await sleep(1500);  // the game-over screen comes in: nothing more
    const buzzes = await page.evaluate(() => window.skerritBuzzes);
    assert.equal(buzzes.filter((b) => b === 250).length, 1, 'one long buzz for the death');
    assert.equal(buzzes.filter((b) => b === 30).length, (await snap()).diamonds - diamonds, 'a short one per diamond');
    assert.equal(buzzes.length, buzzes.filter((b) => b === 30 || b === 250).length);
    assert.deepEqual(errors, []);
  });

  async function padPress(i) {
    await page.evaluate((n) => { window.pad.buttons[n].pressed = true; }, i);
    await sleep(80);
    await page.evaluate((n) => { window.pad.buttons[n].pressed = false; }, i);
    await sleep(80);
  }
  const pressable = (s, name) => (s.ui || []).some((u) => u.name === name && u.active && u.clickable && u.opacity > 0.99);
  const shown = (s, name) => (s.ui || []).some((u) => u.name === name && u.active);
  // Short hops until one falls; then the game over's buttons.
  async function dieBy(press) {
    for (let i = 0; i < 40 && !pressable(await snap(), 'ButtonGameOverRestart'); ++i) {
      await press();
      await sleep(450);
    }
    return until('the game over\'s buttons', (n) => pressable(n, 'ButtonMask'), 10000);
  }

  it('plays from a gamepad as the window does: hops, the focus, the shop, rumble, a lost pad', async () => {
    await open();
    await stubPad(page);
    await sleep(200);
    let s = await snap();
    await padPress(stepAt(s, 6) ? PAD.B : PAD.LEFT);
    s = await until('a landing after the pad', (n) => n.points > s.points);
    await padPress(PAD.START);
    assert.equal((await stats()).paused, true, 'Start pauses');
    await padPress(PAD.START);
    assert.equal((await stats()).paused, false, 'and resumes');
    await page.evaluate(() => { window.pad.connected = false; });
    await sleep(200);
    assert.equal((await stats()).paused, true, 'the pad gone mid-run pauses');
    await page.evaluate(() => { window.pad.connected = true; });
    await padPress(PAD.START);
    assert.equal((await stats()).paused, false);
    await dieBy(() => padPress(PAD.X));
    assert.ok((await page.evaluate(() => window.rumbles)).some(([type, ms]) => type === 'dual-rumble' && ms > 0),
              'the death rumbles');
    const loads = (await snap()).scene;
    await padPress(PAD.DOWN);  // restart, then masks
    await padPress(PAD.A);
    await until('the shop', (n) => pressable(n, 'ButtonCloseMask'));
    await padPress(PAD.A);  // its close has the focus
    await until('the game over again', (n) => !shown(n, 'ButtonCloseMask') && pressable(n, 'ButtonGameOverRestart'));
    await padPress(PAD.A);  // restart has the focus again
    await until('a new scene', (n) => n.scene > loads);
    await page.evaluate(() => { delete navigator.getGamepads; });
    assert.deepEqual(errors, []);
  });

  it('walks every screen by keyboard: Tab and the arrows move the focus, Enter and Space press', async () => {
    await open();
    await sleep(200);
    await dieBy(async () => { await page.keyboard.press('KeyA'); });
    const loads = (await snap()).scene;
    await page.keyboard.press('Tab');  // restart, then masks
    await page.keyboard.press('Space');
    await until('the shop', (n) => pressable(n, 'ButtonCloseMask'));
    await page.keyboard.press('Escape');  // the shop closes; no pause
    await until('the game over again', (n) => !shown(n, 'ButtonCloseMask') && pressable(n, 'ButtonGameOverRestart'));
    assert.equal((await stats()).paused, false);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Shift+Tab');  // back on restart
    await page.keyboard.press('ArrowLeft');  // a hop key: no press, no move
    await page.keyboard.press('Enter');
    await until('a new scene', (n) => n.scene > loads);
    assert.deepEqual(errors, []);
  });

  // The whole loop by one pair of hands, from the saves of a player with a few diamonds whose
  // rate prompt is due: runs and deaths, the house ads' cards closed, both rewards, a continue,
  // the rate prompt answered, the first mask bought and worn, a restart.
  async function wholeLoop(hands) {
    const start = {DIAMOND: 35, LIFE: 1, NUMOFLEVELPLAYED: 30};
    await page.addInitScript(([key, values]) => {
      if (sessionStorage.getItem(key)) return;
      sessionStorage.setItem(key, '1');
      localStorage.setItem('skerrit.settings', JSON.stringify({format: 'skerrit-settings', version: 1, values}));
    }, [hands, start]);
    errors.length = 0;
    await open('?seed=' + SEED + '&hold-wall&ads=fill');
    const h = hands === 'pad' ? (await stubPad(page), padHands(page)) : keyHands(page);
    const end = await playLoop(page, h, {storeUrl: STORE_URL});
    // 1 life + 3 watched - 1 paid; 35 diamonds + 20 watched - 50 for the mask + those picked up.
    assert.equal(end.lives, 3);
    assert.equal(end.store.LIFE, 3);
    assert.ok(end.diamonds >= 5 && end.store.DIAMOND === end.diamonds, 'diamonds ' + end.diamonds);
    assert.equal(end.store.MaskEyes, 1, 'the mask bought stays unlocked');
    assert.equal(end.store.MASK, end.mask);
    assert.equal(end.store.GAMEOVER_COUNT, 1, 'one restart counted');
    if (hands === 'pad') await page.evaluate(() => { delete navigator.getGamepads; });
    assert.deepEqual(errors, []);
    return end;
  }

  const handedOn = () => page.evaluate(() => [window.skerritShared.length, window.skerritCopied.length]);

  it('plays the whole loop by gamepad alone', async () => {
    const end = await wholeLoop('pad');
    assert.deepEqual(await handedOn(), [0, 1], 'A on share: no gesture for the sheet, so the link is copied');
    if (STORE_URL) {
      assert.equal(end.store.NUMOFLEVELPLAYED, -1, '"rate now": never asked again');
      assert.deepEqual(await page.evaluate(() => window.skerritOpened), [STORE_URL]);
    }
  });

  it('plays the whole loop by keyboard alone', async () => {
    const end = await wholeLoop('keys');
    assert.deepEqual(await handedOn(), [1, 0], 'Enter on share: the share sheet');
    // "later" counts again from 0; the second game over is counted.
    if (STORE_URL) assert.equal(end.store.NUMOFLEVELPLAYED, 1);
    assert.deepEqual(await page.evaluate(() => window.skerritOpened), []);
  });

  it('asks for the phone upright when it is on its side, and holds the run under the line', async () => {
    const turned = await context.newPage();
    const own = [];
    turned.on('pageerror', (e) => own.push('uncaught: ' + e.message));
    await turned.goto(base + QUERY);
    await turned.waitForFunction(() => window.skerrit && window.skerrit.stats().frames > 2);
    const state = () => turned.evaluate(() => {
      const e = document.getElementById('turn'), r = e.getBoundingClientRect(), s = window.skerrit.snapshot();
      return {shown: getComputedStyle(e).display !== 'none' && r.height > 0, text: e.textContent,
              paused: window.skerrit.stats().paused, time: s.time, points: s.points};
    });
    const tapMiddle = async () => {
      const v = turned.viewportSize();
      await turned.touchscreen.tap(v.width * 0.75, v.height / 2);
    };
    await tapMiddle();  // the run starts
    await turned.waitForFunction(() => window.skerrit.snapshot().points > 0, null, {timeout: 5000});
    await turned.setViewportSize({width: PHONE.height, height: PHONE.width});
    await turned.waitForFunction(() => window.skerrit.stats().paused);
    const side = await state();
    assert.ok(side.shown, 'the turn line shows');
    assert.match(side.text, /turn your phone/i);
    await tapMiddle();  // through the line: reaches nothing
    await sleep(400);
    let s = await state();
    assert.equal(s.paused, true, 'the run stands still under the line');
    assert.equal(s.time, side.time);
    assert.equal(s.points, side.points);
    await turned.setViewportSize(PHONE);
    await sleep(400);
    s = await state();
    assert.equal(s.shown, false);
    assert.equal(s.paused, true, 'upright, the run waits for a tap');
    assert.equal(s.time, side.time);
    await tapMiddle();
    await sleep(400);
    s = await state();
    assert.equal(s.paused, false, 'the tap resumed');
    assert.ok(s.time > side.time);
    assert.equal(s.points, side.points, 'and only resumed');
    assert.deepEqual(own, []);
    await turned.close();
  });

  it('plays sound without a gap at 4x CPU throttling, and pays for a rewarded video', async (t) => {
    const slow = await context.newPage();
    t.after(() => slow.close());  // even after a failure: the update test wants no other page
    await slow.setViewportSize({width: 360, height: 640});  // the small phone: less to draw in software
    const own = [];
    slow.on('pageerror', (e) => own.push('uncaught: ' + e.message));
    const cdp = await context.newCDPSession(slow);
    // At one device pixel a CSS pixel: drawn in software, the phone's two would make this a
    // test of the machine's compositor rather than of the page's sound.
    await cdp.send('Emulation.setDeviceMetricsOverride', {width: 360, height: 640, deviceScaleFactor: 1, mobile: true});
    await cdp.send('Emulation.setCPUThrottlingRate', {rate: 4});
    const started = Date.now();
    await slow.goto(base + '?seed=' + SEED + '&hold-wall&ads=fill');
    await slow.waitForFunction(() => window.skerrit && window.skerrit.stats().frames > 2, null, {timeout: 20000});
    metrics.firstFrameMs4xWarm = await slow.evaluate(() => window.skerrit.stats().firstFrameMs);
    // The check for a new build holds the frames for a moment at start: measured after it.
    await slow.waitForFunction(() => !window.skerrit.stats().checkingForUpdate, null, {timeout: 10000});
    const tapAt = (x, y) => slow.touchscreen.tap(x, y);
    const snapSlow = () => slow.evaluate(() => window.skerrit.snapshot());
    const box = await slow.evaluate(() => {
      const r = document.getElementById('game').getBoundingClientRect();
      return {x: r.left, y: r.top, w: r.width, h: r.height, scale: r.width / window.skerrit.stats().canvas[0]};
    });
    const press = (item) => tapAt(box.x + (item.rect[0] + item.rect[2] / 2) * box.scale,
                                  box.y + (item.rect[1] + item.rect[3] / 2) * box.scale);
    const find = (s, name) => (s.ui || []).find((u) => u.name === name && u.active && u.clickable && u.opacity > 0.99);
    async function waitSlow(what, test, ms = 15000) {
      const end = Date.now() + ms;
      let s;
      while (Date.now() < end) {
        s = await snapSlow();
        if (test(s)) return s;
        await sleep(400);  // a snapshot costs the throttled page dearly: not too often
      }
      assert.fail('waited ' + ms + ' ms for ' + what + '; ads ' + JSON.stringify(s.ads) + ', lives ' + s.lives + ', on screen ' +
                  (s.ui || []).filter((u) => u.active && u.opacity > 0.5).map((u) => u.name + (u.text ? '=' + u.text : '')).join(' '));
    }
    // Hops for a while, then a hop into a gap.
    let s = await snapSlow();
    await tapAt(box.x + box.w * 0.75, box.y + box.h / 2);  // sound starts with the first tap
    await slow.waitForFunction(() => window.skerrit.stats().sound === 'running', null, {timeout: 10000});
    await sleep(1000);
    const early = await slow.evaluate(() => window.skerrit.stats());
    for (let i = 0; i < 6; ++i) {
      s = await waitSlow('a landing', (n) => !n.hopping);
      const side = stepAt(s, 6) ? 0.75 : 0.25;
      await tapAt(box.x + box.w * side, box.y + box.h / 2);
      await sleep(400);
    }
    const late = await slow.evaluate(() => window.skerrit.stats());
    // The ads count real time in capped frames: the rest at full speed.
    await cdp.send('Emulation.setCPUThrottlingRate', {rate: 1});
    s = await snapSlow();
    await tapAt(box.x + box.w * (!stepAt(s, 3) ? 0.25 : !stepAt(s, 6) ? 0.75 : 0.25), box.y + box.h / 2);
    if (stepAt(s, 3) && stepAt(s, 6)) {
      await sleep(600);
      s = await snapSlow();
      await tapAt(box.x + box.w * (!stepAt(s, 3) ? 0.25 : 0.75), box.y + box.h / 2);
    }
    // The interstitial at game over, closed when it lets us.
    s = await waitSlow('the interstitial', (n) => find(n, 'AdClose'));
    await press(find(s, 'AdClose'));
    s = await waitSlow('the free lives button', (n) => find(n, 'ButtonGet3Life') && !n.ads.fullScreen);
    const lives = s.lives;
    await press(find(s, 'ButtonGet3Life'));
    s = await waitSlow('the video, watched to the end', (n) => find(n, 'AdClose') && n.ads.videosGranted > 0 ||
                       (find(n, 'AdClose') && (n.ui.find((u) => u.name === 'AdCountdown') || {}).text === 'reward earned'));
    await press(find(s, 'AdClose'));
    s = await waitSlow('the lives paid', (n) => n.lives === lives + 3);
    // The page keeps 300 ms of sound queued on the audio thread (WebHost::kAudioAheadFrames), so
    // a main thread that goes less than that between two frames leaves no gap. A starved machine
    // drawing a phone's canvas in software at 4x can go longer (two busy cores did); the sound
    // may then stop for as long as the frame was late beyond the lead, not longer. So: after the
    // first second the silence adds up to no more than the frames' lateness beyond 300 ms (with
    // 25 ms of slack for each such frame, the page's view of the queue being that old), and is
    // none at all when no frame was that late.
    const LEAD_MS = 300, SLACK_MS = 25;
    let lateMs = 0, lateFrames = 0;
    for (let k = early.frames - 1; k < late.frames - 1; ++k) {
      const gap = late.frameIntervalMs[k % late.frameIntervalMs.length];
      if (gap > LEAD_MS) lateMs += gap - LEAD_MS + SLACK_MS, ++lateFrames;
    }
    const silentMs = late.underrunMs - early.underrunMs;
    metrics.underrunsFirstSecond4x = early.underruns;
    metrics.underrunsAfter4x = late.underruns - early.underruns;
    metrics.underrunMsAfter4x = silentMs;
    metrics.framesLaterThanTheSoundLead4x = lateFrames;
    metrics.worstFrameMs4xFirst10s = Math.max(...late.frameWorkMs.slice(0, 600));
    t.diagnostic('4x: ' + late.frames + ' frames in ' + ((Date.now() - started) / 1000).toFixed(1) + ' s, underruns ' +
                 early.underruns + ' in the first second, ' + metrics.underrunsAfter4x + ' after (' +
                 silentMs.toFixed(0) + ' ms silent; ' + lateFrames + ' frames came over ' + LEAD_MS + ' ms apart); worst frame ' +
                 metrics.worstFrameMs4xFirst10s.toFixed(1) + ' ms');
    assert.ok(silentMs <= lateMs, 'the sound after the first second stops only while the frames lag its lead: ' +
              silentMs.toFixed(0) + ' ms silent, ' + lateMs.toFixed(0) + ' ms of lateness allowed');
    if (!lateFrames) assert.equal(late.underruns, early.underruns, 'no gap in the sound after the first second');
    assert.deepEqual(own, []);
  });

  // Measured, not judged: headless Chromium draws WebGL in software, so a loaded machine may
  // take long over 600 frames; then the frames drawn so far are reported.
  it('reports the time to the first frame and the time frames take', async (t) => {
    await page.waitForFunction(() => window.skerrit.stats().frames >= 600, null, {timeout: 60000, polling: 500})
      .catch(() => {});
    const st = await stats();
    const work = st.frameWorkMs.sort((a, b) => a - b);
    assert.ok(work.length > 0);
    metrics.frames = work.length;
    metrics.frameWorkMsMedian = work[work.length >> 1];
    metrics.frameWorkMsP95 = work[Math.floor(work.length * 0.95)];
    const gaps = st.frameIntervalMs.sort((x, y) => x - y);
    metrics.frameIntervalMsMedian = gaps[gaps.length >> 1];
    t.diagnostic('first frame ' + metrics.firstFrameMsColdLoad.toFixed(0) + ' ms after navigation (cold), ' +
                 metrics.firstFrameMsReload.toFixed(0) + ' ms (reload); median frame ' +
                 metrics.frameWorkMsMedian.toFixed(2) + ' ms over ' + work.length + ' frames, ' +
                 metrics.frameIntervalMsMedian.toFixed(1) + ' ms apart');
  });

  // Where the worker cannot draw, the page draws itself, as before there was one: on a canvas of
  // its own (the first was handed over), at the same size, new texts drawn mid-frame leaving the
  // quads queued before them alone, and through a lost context.
  it('draws on the main thread where a worker cannot, and through a lost context there', async () => {
    const CASES = [
      {name: 'no OffscreenCanvas', init: () => { delete HTMLCanvasElement.prototype.transferControlToOffscreen; }},
      {name: 'no WebGL in a worker', init: () => {
        const Real = window.Worker;
        window.Worker = function (url, options) {
          const source = 'OffscreenCanvas.prototype.getContext = () => null; importScripts(' +
                         JSON.stringify(new URL(url, location.href).href) + ');';
          return new Real(URL.createObjectURL(new Blob([source], {type: 'text/javascript'})), options);
        };
      }},
    ];
    for (const {name, init} of CASES) {
      const here = await context.newPage();
      try {
        const own = [];
        here.on('console', (m) => { if (m.type() === 'error') own.push(m.text()); });
        here.on('pageerror', (e) => own.push('uncaught: ' + e.message));
        await here.addInitScript(init);
        await here.goto(base + QUERY);
        await here.waitForFunction(() => window.skerrit && window.skerrit.stats().frames > 2, null, {timeout: 10000});
        const st = await here.evaluate(() => window.skerrit.stats());
        assert.equal(st.drawing, 'page', name);
        assert.deepEqual(st.canvas, [PHONE.width * 2, PHONE.height * 2], name);
        assert.equal(await here.evaluate(() => document.querySelectorAll('canvas#game').length), 1, name);
        await here.touchscreen.tap(PHONE.width * 0.75, PHONE.height / 2);
        await here.waitForFunction(() => window.skerrit.snapshot().points > 0, null, {timeout: 5000});
        await here.waitForFunction(() => window.skerrit.snapshot().ui.some((u) => u.name === 'ScoreText' && u.text !== '0'),
                                   null, {timeout: 5000});
        await sleep(200);
        assert.equal(await here.evaluate(() => window.skerritDrawsWithAFillingTexture), 0,
                     name + ': new texts (the score) made mid-frame leave the quads before them as they were');
        await loseContextFor(here, 300);
        await here.waitForFunction(() => window.skerrit.stats().pictures === 0, null, {timeout: 5000});
        assert.equal(await here.evaluate(() => window.skerrit.stats().paused), true, name + ': stands still');
        await here.waitForFunction(() => window.skerrit.stats().pictures > 0, null, {timeout: 5000});
        const drawn = (await here.evaluate(() => window.skerrit.stats())).drawnFrames;
        await here.touchscreen.tap(PHONE.width * 0.25, PHONE.height / 2);
        await here.waitForFunction((n) => window.skerrit.stats().drawnFrames > n, drawn, {timeout: 5000});
        assert.deepEqual(own, [], name);
      } finally {
        await here.close();
      }
    }
  });

  it('plays silent, without errors, where there is no WebAudio', async () => {
    const quiet = await context.newPage();
    const own = [];
    quiet.on('console', (m) => { if (m.type() === 'error') own.push(m.text()); });
    quiet.on('pageerror', (e) => own.push('uncaught: ' + e.message));
    await quiet.addInitScript(() => { delete window.AudioContext; delete window.webkitAudioContext; });
    await quiet.goto(base + QUERY);
    await quiet.waitForFunction(() => window.skerrit && window.skerrit.stats().frames > 2);
    await quiet.touchscreen.tap(PHONE.width * 0.75, PHONE.height / 2);
    await quiet.waitForFunction(() => window.skerrit.snapshot().points > 0, null, {timeout: 5000});
    assert.equal(await quiet.evaluate(() => window.skerrit.stats().sound), 'none');
    assert.deepEqual(own, []);
    await quiet.close();
  });

  it('starts from defaults with one console error when the save is damaged, and keeps the damaged text whole',
     async () => {
    const DAMAGED = [
      '{"format": "skerrit-settings", "vers',  // cut short
      '{"format": "skerrit-settings", "version": 1, "values": {"SCORE": 1\u0000' + 'x'.repeat(110) + '}}',  // a NUL inside
    ];
    for (const [i, text] of DAMAGED.entries()) {
      // Written as the next page starts, after the game before it saved on its way out.
      await page.addInitScript(([n, t]) => {
        if (sessionStorage.getItem('damaged-' + n)) return;
        sessionStorage.setItem('damaged-' + n, '1');
        localStorage.setItem('skerrit.settings', t);
      }, [i, text]);
      errors.length = 0;
      await open();
      const s = await snap();
      assert.equal(s.best, 0);
      assert.equal(errors.length, 1, errors.join('\n'));
      assert.match(errors[0], /damaged/);
      const kept = await page.evaluate((n) => localStorage.getItem('skerrit.settings.damaged-' + n), i + 1);
      assert.equal(kept, text, 'set aside whole');
    }
  });

  it('says once, in one line over the game, that local storage keeps no saves when it is full or off', async () => {
    const CASES = [
      {name: 'switched off', init: () => {
        Object.defineProperty(window, 'localStorage', {get() { throw new DOMException('The access is denied', 'SecurityError'); }});
      }},
      {name: 'full', init: () => {
        const setItem = Storage.prototype.setItem;
        Storage.prototype.setItem = function (k, v) {
          if (String(k).startsWith('skerrit.settings')) throw new DOMException('The quota has been exceeded', 'QuotaExceededError');
          return setItem.call(this, k, v);
        };
      }},
    ];
    for (const c of CASES) {
      const p = await context.newPage();
      try {
        const own = [];
        p.on('pageerror', (e) => own.push('uncaught: ' + e.message));
        await p.addInitScript(c.init);
        await p.addInitScript(() => {
          window.noticesShown = 0;
          document.addEventListener('DOMContentLoaded', () => {
            const line = document.getElementById('notice');
            new MutationObserver(() => { if (!line.hidden) ++window.noticesShown; }).observe(line, {attributes: true});
          });
        });
        await p.goto(base + QUERY);
        await p.waitForFunction(() => window.skerrit && window.skerrit.stats().frames > 2);
        // A run to its end, so there is a score to save: hops where they land, then into a gap.
        for (let i = 0; i < 20; ++i) {
          const n = await p.evaluate(() => window.skerrit.snapshot());
          const gap = !stepAt(n, 3) ? 0.25 : !stepAt(n, 6) ? 0.75 : 0;
          await p.touchscreen.tap(PHONE.width * (gap || (stepAt(n, 6) ? 0.75 : 0.25)), PHONE.height / 2);
          if (gap) break;
          await p.waitForFunction((pts) => window.skerrit.snapshot().points > pts && !window.skerrit.snapshot().hopping,
                                  n.points, {timeout: 5000});
        }
        await p.waitForFunction(() => window.skerrit.snapshot().store.SCORE === window.skerrit.snapshot().points, null,
                                {timeout: 8000});
        for (let k = 0; k < 2; ++k) {  // the saves written, twice, as on leaving the page
          await p.evaluate(() => window.dispatchEvent(new Event('pagehide')));
          await sleep(100);
        }
        const shown = await p.evaluate(() => {
          const e = document.getElementById('notice'), r = e.getBoundingClientRect();
          return {count: window.noticesShown, text: e.textContent, visible: !e.hidden && r.height > 0, height: r.height};
        });
        assert.equal(shown.count, 1, c.name + ': told once');
        assert.ok(shown.visible, c.name + ': the line shows');
        assert.match(shown.text, /not saved/, c.name);
        assert.deepEqual(own, [], c.name);
      } finally {
        await p.close();
      }
    }
  });

  // A tap on a rectangle the page reports in canvas pixels.
  async function tapCanvasRect([x, y, w, h]) {
    const box = await page.evaluate(() => {
      const r = document.getElementById('game').getBoundingClientRect();
      return {x: r.left, y: r.top, scale: r.width / window.skerrit.stats().canvas[0]};
    });
    await page.touchscreen.tap(box.x + (x + w / 2) * box.scale, box.y + (y + h / 2) * box.scale);
  }

  it('offers share at a new best; the link shared plays the run to its score natively and in the page', async () => {
    await open();  // on the saves the test before left damaged: it says so once
    await page.evaluate(() => window.localStorage.clear());
    errors.length = 0;
    await open();  // no best yet: the first landing's run sets one
    let s = await hopSafely();
    for (let i = 0; i < 20; ++i) {
      if (!stepAt(s, 3)) { await tap('left'); break; }
      if (!stepAt(s, 6)) { await tap('right'); break; }
      s = await hopSafely();
    }
    const points = s.points;
    await until('a clickable restart button', (n) => restartButton(n));
    await page.waitForFunction(() => window.skerrit.stats().offers.share, null, {timeout: 8000});
    const over = await snap();
    const share = (await stats()).offers.share;
    for (const u of over.ui.filter((u) => u.active && u.opacity > 0.01 && (u.clickable || u.text))) {
      const [x, y, w, h] = u.rect;
      assert.ok(x > share[0] + share[2] || x + w < share[0] || y > share[1] + share[3] || y + h < share[1],
                'share lies clear of ' + u.name);
    }
    await tapCanvasRect(share);
    await page.waitForFunction(() => window.skerritShared.length > 0, null, {timeout: 8000});
    const {url} = (await page.evaluate(() => window.skerritShared))[0];
    assert.match(url, /\?replay#[A-Za-z0-9_-]+$/);
    assert.equal((await snap()).scene, over.scene, 'the press reached nothing of the game');
    const packed = Buffer.from(url.split('#')[1], 'base64url');
    const file = packed.subarray(0, 4).toString() === 'SKRP' ? packed : zlib.inflateSync(packed);
    const saved = path.join(profile, 'shared.skr');
    fs.writeFileSync(saved, file);
    const trace = execFileSync(NATIVE, ['--headless', '--replay', saved, '--trace', '-'], {encoding: 'utf8'});
    assert.equal(JSON.parse(trace.trim().split('\n').pop()).final.points, points, 'played natively to its score');
    await page.goto(url.replace('?replay#', '?replay&speed=4#'));
    await page.waitForFunction(() => window.skerrit && window.skerrit.stats().replay !== 'playing', null,
                               {timeout: 60000});
    assert.equal((await stats()).replay, 'ended');
    assert.equal((await snap()).points, points, 'played in the page to its score');
    const play = (await stats()).offers.play;
    assert.ok(play, '"play" shows at the end');
    await tapCanvasRect(play);
    await page.waitForFunction(() => !window.location.search && window.skerrit && window.skerrit.stats().frames > 2 &&
                               window.skerrit.stats().replay === '', null, {timeout: 10000});
    assert.deepEqual(errors, []);
  });

  it('brings a new build to a returning player, at the opening, every file of it', async () => {
    const old = (await stats()).version;
    const next = old.split('').reverse().join('');
    // Publish: a new version with a changed page, script and wasm, packed copies and all. The
    // browser still holds the old files as fresh (max-age): only sw.js is asked for again.
    const publish = (f, data) => {
      const file = path.join(site, f);
      fs.writeFileSync(file, data);
      if (fs.existsSync(file + '.gz')) fs.writeFileSync(file + '.gz', zlib.gzipSync(data));
      if (fs.existsSync(file + '.br')) fs.writeFileSync(file + '.br', zlib.brotliCompressSync(data));
    };
    // A custom section at the end of the wasm: a valid module with other bytes.
    const mark = Buffer.from('skerrit-' + next);
    const wasm = Buffer.concat([fs.readFileSync(path.join(site, 'skerrit-core.wasm')),
                                Buffer.from([0, mark.length + 1, mark.length]), mark]);
    publish('skerrit-core.wasm', wasm);
    const html = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
    publish('index.html', html.replace('<title>Skerrit</title>', '<title>Skerrit ' + next + '</title>'));
    for (const f of ['sw.js', 'skerrit.js']) publish(f, fs.readFileSync(path.join(site, f), 'utf8').replaceAll(old, next));
    await page.reload();  // the player comes back
    await page.waitForFunction((v) => window.skerrit && window.skerrit.stats().version === v, next, {timeout: 20000})
      .catch(async (e) => {
        const state = await page.evaluate(async () => {
          const r = await navigator.serviceWorker.getRegistration();
          const url = (w) => w && w.scriptURL + ' ' + w.state;
          return {version: window.skerrit.stats().version, installing: url(r.installing), waiting: url(r.waiting),
                  active: url(r.active), controller: url(navigator.serviceWorker.controller), snap: window.skerrit.snapshot().points};
        });
        const asked = fs.readFileSync(log, 'utf8').split('\n').slice(-30);
        throw new Error(e.message + ' ' + JSON.stringify(state) + ' ' + asked.join(', '));
      });
    await page.waitForFunction(() => window.skerrit.stats().frames > 2);
    assert.equal((await snap()).points, 0);
    assert.equal(await page.title(), 'Skerrit ' + next, 'the new page');
    assert.equal((await stats()).wasmBytes, wasm.length, 'the new wasm');
    const cached = await page.evaluate(async (v) => {
      const c = await caches.open('skerrit-' + v);
      const size = async (f) => (await (await c.match(f)).arrayBuffer()).byteLength;
      return {wasm: await size('skerrit-core.wasm'), page: await (await c.match('./')).text()};
    }, next);
    assert.equal(cached.wasm, wasm.length, 'the offline copy holds the new wasm');
    assert.match(cached.page, new RegExp('<title>Skerrit ' + next), 'and the new page');
  });
});
