// The browser build played in a real Chromium on a phone-sized screen: taps, points, a death,
// a restart from the game-over screen, a lost WebGL context, saves across reloads, a hidden
// page, offline play, no WebAudio and a damaged save. Build first (bash scripts/web.sh --build-only); SKERRIT_SITE overrides the
// folder served, CHROMIUM the browser, SKERRIT_SCREENSHOT where the screenshot goes.
import {after, before, describe, it} from 'node:test';
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {PHONE, launchPhone} from './phone.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const SITE = process.env.SKERRIT_SITE || path.join(ROOT, 'build-web/site');
const SHOT = process.env.SKERRIT_SCREENSHOT || path.join(ROOT, 'build-web/browser-test.png');
const METRICS = path.join(path.dirname(SHOT), 'browser-metrics.json');
const SEED = 7;
// The wall stays still: this test taps at the pace of a browser driven from outside, which a
// loaded machine slows far below a player's.
const QUERY = '?seed=' + SEED + '&hold-wall';

function serve() {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(ROOT, 'web/serve.py'), SITE, '--port', '0'],
                         {stdio: ['ignore', 'pipe', 'inherit']});
    let out = '';
    server.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (m) resolve({server, base: m[0]});
    });
    server.on('exit', (code) => reject(new Error('the page server stopped (' + code + ')')));
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

describe('the game in a phone browser', () => {
  let server, base, context, page, profile;
  const errors = [];  // console errors and uncaught page errors, in order
  const metrics = {};

  before(async () => {
    assert.ok(fs.existsSync(path.join(SITE, 'index.html')), SITE + ' is not built: bash scripts/web.sh --build-only');
    ({server, base} = await serve());
    profile = fs.mkdtempSync(path.join(os.tmpdir(), 'skerrit-chromium-'));
    context = await launchPhone(profile);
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

  const restartButton = (s) => (s.ui || []).find((u) => /restart/i.test(u.name) && u.active && u.clickable &&
                                                       u.opacity > 0.99);

  it('loads and draws its first frame', async () => {
    await open();
    const st = await stats();
    metrics.firstFrameMsColdLoad = st.firstFrameMs;
    assert.deepEqual(st.canvas, [PHONE.width * 3, PHONE.height * 3], 'the canvas is CSS pixels × devicePixelRatio');
    assert.equal(await page.evaluate(() => document.getElementById('loading').hidden), true);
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
    const button = restartButton(s), scene = s.scene;
    const box = await page.evaluate(() => {
      const c = document.getElementById('game'), r = c.getBoundingClientRect();
      return {x: r.left, y: r.top, scale: r.width / c.width};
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

  it('draws again after the WebGL context is lost and restored', async () => {
    assert.ok((await stats()).pictures > 0);
    await page.evaluate(() => {
      const ext = document.getElementById('game').getContext('webgl').getExtension('WEBGL_lose_context');
      ext.loseContext();
      setTimeout(() => ext.restoreContext(), 500);
    });
    await page.waitForFunction(() => window.skerrit.stats().pictures === 0, null, {timeout: 5000});
    await page.waitForFunction(() => window.skerrit.stats().pictures > 0, null, {timeout: 5000});
    const f = (await stats()).frames;
    await page.waitForFunction((n) => window.skerrit.stats().frames > n + 5, f);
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
    const s = await snap();
    assert.ok((await stats()).frames > f0 + 2, 'the page still got frames');
    assert.equal(s.time, t0, 'game time stood still');
    await setHidden(false);
    await sleep(1000);
    assert.ok((await snap()).time > t0 + 0.5, 'game time goes on');
    assert.deepEqual(errors, []);
  });

  it('plays offline after the first visit', async (t) => {
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, {timeout: 10000});
    await context.setOffline(true);
    try {
      await open();
      metrics.firstFrameMsOffline = (await stats()).firstFrameMs;
      await sleep(300);
      await hopSafely();
      await page.screenshot({path: SHOT});
      t.diagnostic('screenshot: ' + SHOT);
    } finally {
      await context.setOffline(false);
    }
    assert.deepEqual(errors, []);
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

  it('starts from defaults with one console error when the save is damaged, and keeps the damaged text', async () => {
    // Written as the next page starts, after the game before it saved on its way out.
    await page.addInitScript(() => {
      if (sessionStorage.getItem('damaged')) return;
      sessionStorage.setItem('damaged', '1');
      localStorage.setItem('skerrit.settings', '{"format": "skerrit-settings", "vers');
    });
    errors.length = 0;
    await open();
    const s = await snap();
    assert.equal(s.best, 0);
    assert.equal(errors.length, 1, errors.join('\n'));
    assert.match(errors[0], /damaged/);
    const kept = await page.evaluate(() => localStorage.getItem('skerrit.settings.damaged-1'));
    assert.equal(kept, '{"format": "skerrit-settings", "vers');
  });
});
