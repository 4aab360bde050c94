// The page's start-up figures, measured one right after the other in Debian's Chromium as a
// phone (by hand, not in CI: the figures are this machine's and its load's):
//   node tests/web/figures.mjs [SITE] [--rates 1,4] [--runs N] [--no-play] [--trace] [--page-drawing]
// For each CPU throttling rate, in a fresh profile: the first frame of a first visit (cold) and
// of a return from the offline copy (warm), a scripted play of ten seconds (a tap a second),
// the worst frame's work in it, the longest task after the first paint, and how busy the main
// thread is in the play's last eight seconds (its tasks' share of the time, from a trace, with
// the frames a second, the share of them drawn, and what took most of it). --trace also names
// what ran in each task over 50 ms; --runs N repeats it all N times (rates taking turns) and
// gives the medians too; --no-play measures the first frames alone; --page-drawing draws on the
// main thread, as where the browser cannot draw in a worker. Build first (bash scripts/web.sh --build-only).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {launchPhone, serve} from './phone.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const args = process.argv.slice(2);
const flag = (name) => args.includes(name);
const option = (name, otherwise) => (args.includes(name) ? args[args.indexOf(name) + 1] : otherwise);
const SITE = args.find((a, i) => !a.startsWith('--') && !(i > 0 && ['--rates', '--runs'].includes(args[i - 1]))) ||
             path.join(ROOT, 'build-web/site');
const RATES = option('--rates', '1,4').split(',').map(Number);
const RUNS = Number(option('--runs', '1'));
const PLAY = !flag('--no-play');
const LONG = 50;  // ms: a task this long holds back a tap noticeably

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// In the page, before its scripts: every task over 50 ms and the first paint.
function watchTasks() {
  window.skerritLongTasks = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.skerritLongTasks.push([e.startTime, e.duration]);
  }).observe({type: 'longtask', buffered: true});
}

// From a trace: the renderer's main-thread tasks over 50 ms after the first paint, each with what
// ran inside it, and the longest run of the page's own script after the first paint (a task
// also holds the browser's own work: a commit of the canvas, drawn in software here, can
// take longer than the script).
const SCRIPT = new Set(['FunctionCall', 'TimerFire', 'FireAnimationFrame', 'EventDispatch', 'EvaluateScript']);
function longTasksOf(events) {
  const main = events.find((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
  if (!main) return {tasks: []};
  const paint = events.find((e) => e.name === 'firstContentfulPaint');
  const from = paint ? paint.ts : 0;
  const mine = events.filter((e) => e.pid === main.pid && e.tid === main.tid && e.ph === 'X' && e.ts >= from);
  const top = mine.filter((e) => e.name === 'RunTask');
  const tasks = top.filter((e) => e.dur > LONG * 1000).map((t) => {
    const inside = mine.filter((e) => e !== t && e.ts >= t.ts && e.ts + e.dur <= t.ts + t.dur && e.dur > 2000);
    const named = inside.map((e) => e.name + (e.args?.data?.functionName ? ' ' + e.args.data.functionName : '') +
                                    ' ' + (e.dur / 1000).toFixed(0)).slice(0, 8);
    return {ms: +(t.dur / 1000).toFixed(1), inside: named};
  });
  // A task's script time: its outermost script events added up.
  let longestScriptMs = 0, longestScript = '';
  for (const t of top) {
    const inside = mine.filter((e) => SCRIPT.has(e.name) && e.ts >= t.ts && e.ts + e.dur <= t.ts + t.dur);
    let ms = 0, end = -1, what = [];
    for (const e of inside.sort((a, b) => a.ts - b.ts)) {
      if (e.ts < end) continue;  // inside one already counted
      ms += e.dur / 1000;
      end = e.ts + e.dur;
      what.push(e.name + (e.args?.data?.functionName ? ' ' + e.args.data.functionName : '') +
                (e.args?.data?.url ? ' ' + e.args.data.url.replace(/.*\//, '') : ''));
    }
    if (ms > longestScriptMs) [longestScriptMs, longestScript] = [ms, what.join(', ')];
  }
  return {tasks, longestScriptMs: +longestScriptMs.toFixed(1), longestScript};
}

// From a trace of the play: the share of the time between the two "skerrit play" stamps that
// the page's main thread spent in tasks, the animation frames in it, the three kinds of work
// that took most of that time, and the share the drawing worker spent in tasks (where it draws).
const STAMP = 'skerrit play';
function busyOf(events) {
  const stamps = events.filter((e) => e.name === 'TimeStamp' && e.args?.data?.message === STAMP);
  if (stamps.length < 2) return null;
  const {pid, tid} = stamps[0], from = stamps[0].ts, to = stamps[stamps.length - 1].ts;
  const mine = events.filter((e) => e.pid === pid && e.tid === tid && e.ph === 'X' && e.ts + e.dur > from && e.ts < to);
  const clipped = (e) => Math.min(to, e.ts + e.dur) - Math.max(from, e.ts);
  const busy = mine.filter((e) => e.name === 'RunTask').reduce((sum, e) => sum + clipped(e), 0);
  const frames = mine.filter((e) => e.name === 'FireAnimationFrame').length;
  const by = {};
  for (const e of mine) if (['Commit', 'FireAnimationFrame', 'FunctionCall', 'EventDispatch', 'TimerFire', 'Paint', 'MinorGC'].includes(e.name)) by[e.name] = (by[e.name] || 0) + clipped(e);
  const seconds = (to - from) / 1e6;
  // The busiest worker thread in the play: a trace of two visits holds the first one's too.
  const workers = events.filter((e) => e.name === 'thread_name' && e.pid === pid && /DedicatedWorker/.test(e.args?.name || ''));
  const busyIn = (w) => events.filter((e) => e.pid === pid && e.tid === w.tid && e.ph === 'X' && e.name === 'RunTask' &&
                                             e.ts + e.dur > from && e.ts < to).reduce((sum, e) => sum + clipped(e), 0);
  const worker = workers.length > 0;
  const workerBusy = Math.max(0, ...workers.map(busyIn));
  return {busyPct: +(100 * busy / (to - from)).toFixed(1), fps: +(frames / seconds).toFixed(1),
          workerBusyPct: worker ? +(100 * workerBusy / (to - from)).toFixed(1) : undefined,
          busiest: Object.entries(by).sort((a, b) => b[1] - a[1]).slice(0, 3)
            .map(([k, v]) => k + ' ' + (100 * v / (to - from)).toFixed(0) + '%').join(', ')};
}

async function load(page, url, cdp, traced) {
  const events = [];
  if (traced) {
    cdp.on('Tracing.dataCollected', (e) => events.push(...e.value));
    await cdp.send('Tracing.start', {categories: 'devtools.timeline,disabled-by-default-devtools.timeline,v8.wasm',
                                     transferMode: 'ReportEvents'});
  }
  await page.goto(url);
  await page.waitForFunction(() => window.skerrit && window.skerrit.stats().frames > 2, null, {timeout: 60000});
  const first = await page.evaluate(() => window.skerrit.stats().firstFrameMs);
  if (!PLAY) return {firstFrameMs: Math.round(first)};
  // A scripted play: a tap a second on alternate halves (the wall is held, so a fall ends it).
  const box = await page.evaluate(() => {
    const r = document.getElementById('game').getBoundingClientRect();
    return {x: r.left, y: r.top, w: r.width, h: r.height};
  });
  await sleep(1500);
  // The play's own trace, for the main thread's share (within the whole one with --trace).
  const played = [];
  const collect = (e) => played.push(...e.value);
  if (!traced) {
    cdp.on('Tracing.dataCollected', collect);
    await cdp.send('Tracing.start', {categories: 'devtools.timeline,disabled-by-default-devtools.timeline',
                                     transferMode: 'ReportEvents'});
  }
  // The stamp, and the frames run and drawn so far (a frame that changes nothing is not drawn).
  const stamp = () => page.evaluate((s) => {
    console.timeStamp(s);
    const {frames, drawnFrames} = window.skerrit.stats();
    return {frames, drawnFrames};
  }, STAMP);
  let from;
  for (let i = 0; i < 10; ++i) {
    await page.touchscreen.tap(box.x + box.w * (i % 2 ? 0.25 : 0.75), box.y + box.h / 2);
    if (i === 2) from = await stamp();  // past the first hops, the camera's first glide and the sound's start
    await sleep(1000);
  }
  const to = await stamp();
  const st = await page.evaluate(() => window.skerrit.stats());
  if (!traced) {
    const done = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
    await cdp.send('Tracing.end');
    await done;
    cdp.removeListener('Tracing.dataCollected', collect);
  }
  const tasks = await page.evaluate(() => {
    const paint = performance.getEntriesByName('first-contentful-paint')[0];
    const from = paint ? paint.startTime : 0;
    return {fcp: from, long: window.skerritLongTasks.filter(([at]) => at >= from)};
  });
  let traceTasks = null;
  if (traced) {
    const done = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
    await cdp.send('Tracing.end');
    await done;
    cdp.removeAllListeners('Tracing.dataCollected');
    traceTasks = longTasksOf(events);
  }
  const steady = busyOf(traced ? events : played);
  return {
    firstFrameMs: Math.round(first),
    fcpMs: Math.round(tasks.fcp),
    worstFrameMs: +Math.max(...st.frameWorkMs.slice(0, 600)).toFixed(1),
    longestTaskAfterPaintMs: Math.round(Math.max(0, ...tasks.long.map(([, d]) => d))),
    longTasks: tasks.long.map(([at, d]) => Math.round(d) + '@' + Math.round(at)).join(' '),
    drawing: st.drawing,
    steadyBusyPct: steady?.busyPct, steadyWorkerBusyPct: steady?.workerBusyPct, steadyFps: steady?.fps,
    ...(to.drawnFrames !== undefined ? {steadyDrawnPct: +(100 * (to.drawnFrames - from.drawnFrames) /
                                                          Math.max(1, to.frames - from.frames)).toFixed(0)} : {}),
    steadyBusiest: steady?.busiest,
    underruns: st.underruns,
    sound: st.sound,
    ...(traceTasks ? {longestScriptAfterPaintMs: traceTasks.longestScriptMs, longestScript: traceTasks.longestScript,
                      traced: traceTasks.tasks} : {}),
  };
}

const {server, base} = await serve(SITE);
const results = {};
try {
  for (let run = 0; run < RUNS; ++run) for (const rate of RATES) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'skerrit-figures-'));
    const context = await launchPhone(profile);
    try {
      await context.addInitScript(watchTasks);
      if (flag('--page-drawing')) await context.addInitScript(() => { delete HTMLCanvasElement.prototype.transferControlToOffscreen; });
      const page = context.pages()[0] || await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Emulation.setCPUThrottlingRate', {rate});
      const url = base + '?seed=7&hold-wall&ads=none';
      const cold = await load(page, url, cdp, flag('--trace'));
      await page.waitForFunction(() => navigator.serviceWorker.controller, null, {timeout: 30000});
      const warm = await load(page, url, cdp, flag('--trace'));
      (results[rate + 'x'] ||= []).push({cold, warm});
      console.log(rate + 'x', JSON.stringify({cold, warm}, null, 1));
    } finally {
      await context.close();
      fs.rmSync(profile, {recursive: true, force: true});
    }
  }
} finally {
  server.kill();
}
const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];
for (const [rate, runs] of Object.entries(results)) {
  const of = (visit, key) => median(runs.map((r) => r[visit][key]).filter((v) => typeof v === 'number'));
  const keys = ['firstFrameMs', 'worstFrameMs', 'longestTaskAfterPaintMs', 'longestScriptAfterPaintMs', 'steadyBusyPct',
                'steadyWorkerBusyPct', 'steadyFps', 'steadyDrawnPct'];
  console.log('median of ' + runs.length + ' at ' + rate + ': ' + ['cold', 'warm'].map((v) => v + ' ' +
              keys.map((k) => k + ' ' + of(v, k)).join(', ')).join('; '));
}
console.log('load ' + os.loadavg().map((l) => l.toFixed(1)).join(' '));
