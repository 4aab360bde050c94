// The game's whole loop played in the page by one pair of hands alone, a gamepad or the keys,
// as a person would: looking at where the ring is and moving it to the button they want.
// Runs and deaths, the house ad cards closed, both rewards, a continue, the shop (a mask bought
// and worn), the rate prompt and restarts. For the browser test, and for the screenshot script
// beside it (`shot(name)` is called on each screen with the ring on the button about to be
// pressed).
import assert from 'node:assert/strict';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The standard layout's indices (the Gamepad API's), of the buttons the loop uses.
export const PAD = {A: 0, B: 1, X: 2, START: 9, UP: 12, DOWN: 13, LEFT: 14, RIGHT: 15};

// In the page: navigator.getGamepads answers one pad in the standard layout, `window.pad`,
// whose buttons the test presses; its motor's effects are kept in `window.rumbles`.
export function stubPad(page) {
  return page.evaluate(() => {
    const pad = {index: 0, connected: true, mapping: 'standard',
                 buttons: Array.from({length: 17}, () => ({pressed: false, value: 0})),
                 vibrationActuator: {playEffect: (type, o) => { window.rumbles.push([type, o.duration]); return Promise.resolve('complete'); }}};
    window.rumbles = [];
    window.pad = pad;
    Object.defineProperty(navigator, 'getGamepads', {configurable: true, value: () => [pad]});
  });
}

const frames = (page) => page.evaluate(() => window.skerrit.stats().frames);
// The page reads the pad once a frame: a press is held over two frames at least.
async function afterFrames(page, n) {
  const f = await frames(page);
  await page.waitForFunction(([f0, k]) => window.skerrit.stats().frames >= f0 + k, [f, n], {timeout: 10000});
}

// One pair of hands: hop(side), next() and back() move the focus, press() presses the focused
// button, close() closes the shop (none for the pad). The keys' Left and Right only hop.
export function padHands(page) {
  let moves = 0;
  async function tap(i) {
    await page.evaluate((n) => { window.pad.buttons[n].pressed = true; window.pad.buttons[n].value = 1; }, i);
    await afterFrames(page, 2);
    await page.evaluate((n) => { window.pad.buttons[n].pressed = false; window.pad.buttons[n].value = 0; }, i);
    await afterFrames(page, 2);
  }
  return {
    name: 'pad',
    hop: (side) => tap(side === 'right' ? PAD.B : PAD.X),
    // On a screen of buttons the D-pad's sides move the ring too (and never hop there).
    next: () => tap(++moves % 2 ? PAD.DOWN : PAD.RIGHT),
    back: () => tap(++moves % 2 ? PAD.UP : PAD.LEFT),
    press: () => tap(PAD.A),
    close: null,  // no button of its own: the shop's close has the focus when it opens
  };
}

export function keyHands(page) {
  let presses = 0, moves = 0;
  const key = (k) => page.keyboard.press(k);
  return {
    name: 'keys',
    hop: (side) => key(side === 'right' ? 'ArrowRight' : 'ArrowLeft'),
    next: () => key(++moves % 2 ? 'Tab' : 'ArrowDown'),
    back: () => key(++moves % 2 ? 'Shift+Tab' : 'ArrowUp'),
    press: () => key(++presses % 2 ? 'Enter' : 'Space'),
    close: () => key('Escape'),
  };
}

export async function playLoop(page, hands, {shot = async () => {}, storeUrl} = {}) {
  const snap = () => page.evaluate(() => window.skerrit.snapshot());
  const stats = () => page.evaluate(() => window.skerrit.stats());
  async function until(what, test, ms = 15000) {
    const end = Date.now() + ms;
    let s;
    while (Date.now() < end) {
      s = await snap();
      if (test(s)) return s;
      await sleep(40);
    }
    assert.fail(hands.name + ': waited ' + ms + ' ms for ' + what + '; on screen ' +
                (s.ui || []).filter((u) => u.active && u.opacity > 0.5).map((u) => u.name + (u.text ? '=' + u.text : '')).join(' '));
  }
  const item = (s, name) => (s.ui || []).find((u) => u.name === name && u.active);
  const pressable = (s, name) => { const u = item(s, name); return u && u.clickable && u.opacity >= 1; };
  const focus = async () => (await stats()).focus;

  // The ring onto `name` (the n-th of that name), moving it as a person would, one step at a
  // time; then the screenshot of that screen.
  async function focusOn(name, what, {backwards = false, nth = 0} = {}) {
    const seen = [];
    for (let i = 0; i < 16; ++i) {
      const f = await focus();
      seen.push(f && f.name);
      if (f && f.name === name && nth-- <= 0) {
        await shot(what);
        return f;
      }
      await (backwards ? hands.back() : hands.next());
    }
    assert.fail(hands.name + ': the focus never reached ' + name + ': ' + seen.join(' '));
  }
  // Hops where the steps lie, then one into a gap.
  async function runAndDie() {
    for (let i = 0; i < 30; ++i) {
      const s = await snap();
      const px = s.player[0], at = (dx) => s.platforms.some((p) => Math.abs(p.x - (px + dx)) < 0.3);
      // Three landings, then the gap.
      const die = i >= 3;
      const side = die ? (!at(3) ? 'left' : !at(6) ? 'right' : 'left') : at(6) ? 'right' : 'left';
      await hands.hop(side);
      const landed = await until('the hop to end', (n) => n.points !== s.points || n.store.SCORE !== s.store.SCORE ||
                                 n.ads.fullScreen || item(n, 'ButtonGameOverRestart'));
      if (landed.points === s.points) break;  // no landing: the run is over
    }
  }
  // An ad card up: the ring on its close once it offers one, then pressed.
  // A video is watched to its reward first: its close, pressed sooner, skips it.
  async function closeCard(what, granted = 0) {
    await until(what + ': the card\'s close', (n) => n.ads.fullScreen && pressable(n, 'AdClose') && n.ads.videosGranted >= granted,
                20000);
    await focusOn('AdClose', what);
    await hands.press();
    await until(what + ': the card gone', (n) => !n.ads.fullScreen);
  }
  const gameOver = () => until('the game-over screen, whole', (n) => !n.ads.fullScreen && pressable(n, 'ButtonGameOverRestart') &&
                                                               !item(n, 'ButtonRateLater') && !item(n, 'ButtonCloseMask'));

  {
    const start = await snap();
    const scene = start.scene;
    // The first run, its death and the interstitial.
    await sleep(300);
    await runAndDie();
    await closeCard('interstitial');
    // The rate prompt is due, where the build has a store page: the ring starts on "later".
    if (storeUrl) {
      await until('the rate prompt', (n) => pressable(n, 'ButtonRateLater'));
      assert.equal((await focus()).name, 'ButtonRateLater', 'the prompt\'s ring starts on "later"');
      if (hands.name === 'pad') {
        await focusOn('ButtonRateYes', 'rate prompt');
        await hands.press();
        await until('the prompt answered', (n) => n.store.NUMOFLEVELPLAYED === -1);
        await page.waitForFunction((u) => window.skerritOpened.includes(u), storeUrl, {timeout: 5000});
      } else {
        await focusOn('ButtonRateLater', 'rate prompt', {backwards: true, nth: 1});  // round once, back to it
        await hands.press();
        await until('the prompt answered', (n) => n.store.NUMOFLEVELPLAYED === 0);
      }
    }
    if (!storeUrl) assert.ok(!item(await snap(), 'ButtonRateLater'), 'no rate prompt without a store page');
    let s = await gameOver();
    assert.equal((await focus()).name, 'ButtonGameOverRestart', 'the game over\'s ring starts on restart');
    await shot('game over');
    // A new best: "share" is in the ring's round, and hands the link on (the sheet, or the
    // clipboard where the press is no gesture: the pad's).
    assert.ok((await stats()).offers.share, 'share offered at a new best');
    await focusOn('share', 'share');
    await hands.press();
    const link = await page.waitForFunction(() => (window.skerritShared[0] || {}).url || window.skerritCopied[0], null,
                                            {timeout: 5000}).catch(() => assert.fail(hands.name + ': share handed on no link'));
    assert.match(await link.jsonValue(), /\?replay#[A-Za-z0-9_-]+$/);
    assert.equal((await snap()).scene, scene, 'the press reached nothing of the game');
    // Both rewards, each through its video card.
    for (const [button, counter, more] of [['ButtonGet3Life', 'lives', 3], ['ButtonGet300Diamonds', 'diamonds', 20]]) {
      const before = s[counter], granted = s.ads.videosGranted;
      await focusOn(button, 'reward ' + counter);
      // Just after a video the next may still be loading: the game says "no video right now"
      // for a moment, and the player presses again.
      for (let i = 0; ; ++i) {
        await hands.press();
        try {
          await until(counter + ': the video', (n) => n.ads.fullScreen, 2000);
          break;
        } catch (e) {
          if (i === 3) throw e;
          if (i === 0) await shot('no video yet');
        }
      }
      await shot('video ' + counter + ' playing');
      await closeCard('video ' + counter, granted + 1);
      s = await until(counter + ' paid', (n) => n[counter] === before + more);
      s = await gameOver();
    }
    // A continue, paying a life: the same run goes on, and ends again.
    const lives = s.lives, points = s.points;
    await focusOn('ButtonContinueWithLife', 'continue offer');
    await hands.press();
    s = await until('the run going on', (n) => n.lives === lives - 1 && !item(n, 'ButtonGameOverRestart'));
    assert.equal(s.points, points, 'the continue keeps the points');
    assert.equal(s.scene, scene);
    await sleep(300);
    await runAndDie();
    await closeCard('second interstitial');
    s = await gameOver();
    // The shop: the first mask for sale bought and worn.
    const diamonds = s.diamonds;
    assert.ok(diamonds >= 50, 'diamonds for the first mask: ' + diamonds);
    await focusOn('ButtonMask', 'game over, masks');
    await hands.press();
    await until('the shop', (n) => pressable(n, 'ButtonCloseMask'));
    assert.equal((await focus()).name, 'ButtonCloseMask', 'the shop\'s ring starts on its close');
    await shot('shop');
    const offer = (n) => (n.ui || []).find((u) => u.active && u.clickable && u.opacity >= 1 && /^UNLOCK 50$/i.test(u.text || ''));
    // The card to the right is the first mask for sale: the right arrow brings it to the
    // middle, and the ring goes onto its price.
    await focusOn('ButtonPrevious', 'shop, the right arrow');
    await hands.press();
    const priceOf = (n) => (n.ui || []).filter((u) => u.active && u.opacity >= 1 && /^unlock 50$/i.test(u.text || ''))
                                        .sort((a, b) => b.rect[2] - a.rect[2])[0];
    // In the middle at full size, once the 0.3 s slide is over.
    s = await until('the first mask in the middle', (n) => { const p = priceOf(n); return p && p.rect[2] > 100; });
    await sleep(400);
    const price = priceOf(await snap());
    const inside = (r, x, y) => x >= r[0] && x <= r[0] + r[2] && y >= r[1] && y <= r[1] + r[3];
    const [cx, cy] = [price.rect[0] + price.rect[2] / 2, price.rect[1] + price.rect[3] / 2];
    for (let i = 0; i < 16; ++i) {
      const f = await focus();
      if (f && inside(f.rect, cx, cy)) break;
      assert.ok(i < 15, 'the ring never came round the mask\'s price');
      await hands.next();
    }
    await shot('shop, a mask to buy');
    await hands.press();
    s = await until('the mask bought', (n) => n.diamonds === diamonds - 50 && n.store.MASK > 0);
    const mask = s.store.MASK;
    await sleep(400);  // the card's look follows: unlocked
    await shot('shop, the mask bought');
    if (hands.close) {
      await hands.close();
    } else {
      await focusOn('ButtonCloseMask', 'shop, its close');
      await hands.press();
    }
    s = await gameOver();
    // Restart: the new scene wears the mask bought.
    await shot('game over, restart');
    await hands.press();
    s = await until('a new scene', (n) => n.scene > scene && !item(n, 'ButtonGameOverRestart'));
    assert.equal(s.mask, mask, 'the mask bought is worn');
    await sleep(1500);  // the opening wipe
    await shot('a new run, the mask worn');
    return {mask, lives: s.lives, diamonds: s.diamonds, store: s.store};
  }
}
