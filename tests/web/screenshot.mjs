// A phone-sized screenshot of the running page (start it with bash scripts/web.sh):
//   node tests/web/screenshot.mjs [ADDRESS] [FILE.png]
// defaults http://127.0.0.1:8000/ and skerrit-web.png; waits for 90 frames first.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {launchPhone} from './phone.mjs';

const [address = 'http://127.0.0.1:8000/', file = 'skerrit-web.png'] = process.argv.slice(2);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'skerrit-shot-'));
const context = await launchPhone(profile);
try {
  const page = context.pages()[0] || await context.newPage();
  await page.goto(address);
  await page.waitForFunction(() => window.skerrit && window.skerrit.stats().frames >= 90, null, {timeout: 30000});
  await page.screenshot({path: file});
  console.log('wrote ' + file);
} finally {
  await context.close();
  fs.rmSync(profile, {recursive: true, force: true});
}
