// Debian's Chromium as a phone (touch, 390 × 844 CSS pixels at device scale 3), for the browser
// test and the scripts beside it, and the page's server. No browser is downloaded: chromium
// comes from PATH or CHROMIUM.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

export const PHONE = {width: 390, height: 844};

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch { /* not here */ }
    }
  }
  throw new Error('no chromium on PATH (apt-get install chromium), or set CHROMIUM');
}

// A fresh profile in `profileDir`; the sandbox is off only for root, where Chromium refuses it.
export function launchPhone(profileDir) {
  const asRoot = process.getuid?.() === 0;
  return chromium.launchPersistentContext(profileDir, {
    executablePath: findChromium(),
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', ...(asRoot ? ['--no-sandbox'] : [])],
    viewport: PHONE, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
}

// web/serve.py serving `dir` on a free port (and writing each request to `log`, if given;
// `extra`: more of its options).
export function serve(dir, log, extra = []) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(ROOT, 'web/serve.py'), dir, '--port', '0', ...(log ? ['--log', log] : []), ...extra],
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
