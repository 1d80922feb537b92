// Browser tests of the web build (build/web/): headless Chromium as a phone, 540 x 960 CSS
// pixels at a pixel ratio of 2 with touch, driven by puppeteer-core. The page is served
// from this process on 127.0.0.1.
import { test as nodeTest, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import os from 'node:os';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = process.env.BEELINE_WEB_DIR || path.resolve(here, '../../build/web');
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml' };
const PHONE = { width: 540, height: 960, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

let server, base, browser, profile;

// tests/web/run.sh runs this file in several processes at once, each with a browser of its
// own, and names a folder in BEELINE_WEB_CLAIMS: each test then runs in the first process
// that reaches it (it makes the test's folder there) and is skipped by the others. Without
// it every test runs here. Tests are claimed by their place in the file, the same in each.
const claims = process.env.BEELINE_WEB_CLAIMS;
let registered = 0;
function claim(index) {
  try {
    fs.mkdirSync(path.join(claims, String(index)));
    return true;
  } catch (e) {
    if (e.code === 'EEXIST') return false;
    throw e;
  }
}
function test(name, options, fn) {
  if (typeof options === 'function') [options, fn] = [{}, options];
  const index = registered++;
  return nodeTest(name, options, async (t) => {
    if (claims && !claim(index)) {
      t.skip('run by another browser');
      return;
    }
    return fn(t);
  });
}

before(async () => {
  server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    const file = path.join(root, url.pathname === '/' ? 'index.html' : path.normalize(url.pathname));
    if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  base = `http://127.0.0.1:${server.address().port}/`;
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'beeline-chromium-'));
  const args = ['--use-gl=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--mute-audio'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args,
    userDataDir: profile, protocolTimeout: 240000 });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
});

// A phone page that records its console; `errors` gathers console errors and page errors.
// In `context` (a browser context of its own) it starts with no stored progress or settings.
async function phonePage(context = browser) {
  const page = await context.newPage();
  await page.emulate({ viewport: PHONE, userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel) Mobile Chrome/120 Safari/537.36' });
  const log = [], errors = [];
  page.on('console', (m) => { log.push(m.text()); if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.waitForLine = (pattern, timeout = 60000) => waitFor(() => log.find((l) => pattern.test(l)), timeout, pattern);
  page.log = log;
  page.errors = errors;
  return page;
}

async function waitFor(probe, timeout, what) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await probe();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const playerX = (page) => page.evaluate(() => Module.ccall('beeline_player_x', 'number', [], []));
const levelName = (page) => page.evaluate(() => Module.ccall('beeline_level_name', 'string', [], []));
const startButton = async (page) => {
  const t = await page.evaluate(() => Module.ccall('beeline_start_button', 'string', ['number'], [devicePixelRatio]));
  return t ? t.split(' ').map(Number) : null;
};

const settingsSwitch = async (page, setting) => {
  const t = await page.evaluate((s) => Module.ccall('beeline_settings_switch', 'string', ['string', 'number'], [s, devicePixelRatio]),
    setting);
  return t ? t.split(' ').map(Number) : null;
};

// Runs in the page before its scripts: every navigator.vibrate call is kept in
// beelineVibrations (nothing vibrates), every AudioContext made is kept in
// beelineAudio.contexts, and beelineAudio.started counts the sound sources started.
// With `vibrate` false the page has no Vibration API at all, as in Safari.
function watchSoundAndTouch(vibrate) {
  window.beelineVibrations = [];
  if (vibrate) Navigator.prototype.vibrate = function (pattern) { window.beelineVibrations.push(pattern); return true; };
  else delete Navigator.prototype.vibrate;
  const audio = (window.beelineAudio = { contexts: [], started: 0 });
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    constructor(...args) { super(...args); audio.contexts.push(this); }
  };
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) { audio.started += 1; return start.apply(this, args); };
}

// Lets the autopilot play `levels` levels at skill 0 (it is late, off aim, and now and then
// flies into a knock-back) after a key press, the first gesture the page sees. What its
// level lines count, summed: {followers, knockBacks}.
async function autoplay(page, levels) {
  await page.goto(base + `?autopilot&levels=${levels}&skill=0&trace`, { waitUntil: 'load' });
  await page.waitForLine(/^state: Start/);
  await page.keyboard.press('KeyX');  // no key of the game's
  const finished = new RegExp(`^beeline: the autopilot finished ${levels} of ${levels} levels`);
  await waitFor(() => page.errors.length > 0 || page.log.some((l) => finished.test(l)), levels * 150000, finished);
  assert.deepEqual(page.errors, [], 'no console or page errors while it played');
  const sum = { followers: 0, knockBacks: 0 };
  for (const l of page.log) {
    const m = /^level \w+: followers (\d+), knock-backs (\d+)/.exec(l);
    if (m) { sum.followers += Number(m[1]); sum.knockBacks += Number(m[2]); }
  }
  return sum;
}

// Colour statistics of the canvas as drawn.
const canvasPixels = (page) => page.evaluate(() => {
  const c = document.getElementById('canvas');
  const t = document.createElement('canvas');
  t.width = c.width; t.height = c.height;
  const g = t.getContext('2d');
  g.drawImage(c, 0, 0);
  const d = g.getImageData(0, 0, t.width, t.height).data;
  const colours = new Set();
  for (let i = 0; i < d.length; i += 4 * 97) colours.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
  return { width: c.width, height: c.height, colours: colours.size };
});

// Waits until everything written so far has reached IndexedDB.
async function waitSaved(page) {
  const writes = await page.evaluate(() => Module.beelineStorage.writes);
  await waitFor(() => page.evaluate((w) => Module.beelineStorage.synced >= w, writes), 20000, 'the sync to IndexedDB');
}

test('the phone page boots, draws the menu, starts on a tap and steers with a drag', async () => {
  const page = await phonePage();
  await page.goto(base + '?trace', { waitUntil: 'load' });
  await page.waitForLine(/^beeline: loaded Scenes\/Main/);
  await page.waitForLine(/^state: Start/);
  const at = await waitFor(() => startButton(page), 20000, 'the start button on screen');
  await new Promise((r) => setTimeout(r, 1500));  // the menu slides in
  const pixels = await canvasPixels(page);
  assert.equal(pixels.width, 1080, 'canvas at the pixel ratio');
  assert.equal(pixels.height, 1920);
  assert.ok(pixels.colours > 20, `the menu is drawn (${pixels.colours} colours)`);

  const [x, y] = (await startButton(page)) || at;
  await page.touchscreen.tap(x, y);
  await page.waitForLine(/^state: Playing/, 20000);

  await new Promise((r) => setTimeout(r, 1000));
  const before = await playerX(page);
  assert.ok(Number.isFinite(before), 'a player exists');
  await page.touchscreen.touchStart(270, 700);
  for (let i = 1; i <= 10; ++i) {
    await page.touchscreen.touchMove(270 + i * 15, 700);
    await new Promise((r) => setTimeout(r, 30));
  }
  await new Promise((r) => setTimeout(r, 300));
  const after = await playerX(page);
  await page.touchscreen.touchEnd();
  assert.ok(Math.abs(after - before) > 0.5, `the bee moved sideways: ${before} -> ${after}`);
  assert.deepEqual(page.errors, [], 'no console errors');
  await page.close();
});

test('the autopilot plays the tutorials; progress and analytics survive a reload; offline it still starts', async () => {
  const page = await phonePage();
  await page.goto(base + '?autopilot&levels=2&trace', { waitUntil: 'load' });
  await page.waitForLine(/^beeline: the autopilot finished 2 of 2 levels/, 400000);
  assert.ok(page.log.some((l) => /^state: End/.test(l)), 'the game-over menu came');
  await waitSaved(page);
  const analyticsBefore = page.log.filter((l) => l.startsWith('analytics: ')).length;
  assert.ok(analyticsBefore > 0, 'analytics events were sent');

  page.log.length = 0;
  await page.goto(base + '?trace', { waitUntil: 'load' });
  await page.waitForLine(/^state: Start/);
  assert.equal(await levelName(page), 'Level01', 'the game goes on past the last level won');

  page.log.length = 0;
  await page.goto(base + '?analytics-dump', { waitUntil: 'load' });
  await page.waitForLine(/^beeline: analytics dump done/);
  const stored = page.log.filter((l) => l.startsWith('{'));
  assert.ok(stored.length >= analyticsBefore, `the stored events (${stored.length}) include the run's (${analyticsBefore})`);

  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.setOfflineMode(true);
  page.log.length = 0;
  await page.goto(base + '?trace', { waitUntil: 'load' });
  await page.waitForLine(/^beeline: loaded Scenes\/Main/);
  await page.setOfflineMode(false);
  assert.deepEqual(page.errors.filter((e) => !/net::ERR_INTERNET_DISCONNECTED/.test(e)), [], 'no console errors');
  await page.close();
});

test('without WebGL 2 the page says so', async () => {
  const page = await phonePage();
  await page.evaluateOnNewDocument(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
    };
  });
  await page.goto(base, { waitUntil: 'load' });
  const text = await page.$eval('#message', (m) => (getComputedStyle(m).display !== 'none' ? m.textContent : ''));
  assert.match(text, /WebGL 2/);
  await page.close();
});

test('autoplayed levels are heard and felt: Web Audio runs after the first gesture, pickups and knock-backs vibrate, the switch stops it', async (t) => {
  const context = await browser.createBrowserContext();
  const page = await phonePage(context);
  await page.evaluateOnNewDocument(watchSoundAndTouch, true);
  const played = await autoplay(page, 2);
  const felt = await page.evaluate(() => window.beelineVibrations);
  const count = (ms) => felt.filter((v) => v === ms).length;
  assert.ok(played.followers > 0, `the levels had pickups: ${JSON.stringify(played)}`);
  assert.ok(count(12) >= played.followers, `each pickup vibrates softly, 12 ms (${count(12)} for ${played.followers} followers)`);
  assert.equal(count(40), played.knockBacks, 'each knock-back vibrates firmly, 40 ms');
  // A slow-down (28 ms) and a honey wall's burst (18 ms) are felt each their own way too.
  assert.equal(count(12) + count(40) + count(28) + count(18), felt.length, `nothing else vibrates: ${felt}`);
  if (played.knockBacks === 0) t.diagnostic('the autopilot flew into no knock-back this time');
  const heard = await page.evaluate(() => ({ contexts: beelineAudio.contexts.map((c) => c.state), started: beelineAudio.started }));
  assert.deepEqual(heard.contexts, ['running'], 'one AudioContext, running after the gesture');
  assert.ok(heard.started > played.followers, `the levels' sounds were started (${heard.started} sources)`);
  t.diagnostic(`${heard.started} Web Audio sources started; ${count(12)} soft, ${count(40)} firm, ${count(28)} slow-down and ${count(18)} wall vibrations`);

  // The vibration switch turned off on the main menu, as a player taps it: nothing is felt.
  page.log.length = 0;
  await page.goto(base + '?trace', { waitUntil: 'load' });
  await page.waitForLine(/^state: Start/);
  await waitFor(() => settingsSwitch(page, 'Vibration'), 20000, 'the vibration switch on screen');
  await new Promise((r) => setTimeout(r, 1500));  // the menu slides in
  const [x, y] = await settingsSwitch(page, 'Vibration');
  await page.touchscreen.tap(x, y);
  const stored = () => page.evaluate(() => FS.readFile('/data/prefs.json', { encoding: 'utf8' }));
  await waitFor(async () => /"Settings.Vibration": 0/.test(await stored()), 10000, 'the switch stored');
  await waitSaved(page);
  page.log.length = 0;
  const again = await autoplay(page, 1);
  assert.ok(again.followers > 0, `the level had pickups: ${JSON.stringify(again)}`);
  assert.deepEqual(await page.evaluate(() => window.beelineVibrations), [], 'switched off, nothing vibrates');
  assert.deepEqual(page.errors, [], 'no console errors');
  await context.close();
});

test('without a Vibration API a level plays to its end, with nothing asked of the page', async () => {
  const context = await browser.createBrowserContext();
  const page = await phonePage(context);
  await page.evaluateOnNewDocument(watchSoundAndTouch, false);
  const played = await autoplay(page, 1);
  assert.ok(played.followers > 0, `the level had pickups: ${JSON.stringify(played)}`);
  assert.deepEqual(page.errors, [], 'no console or page errors');
  await context.close();
});

// A phone player closes the page on the results panel all the time: the level won is kept,
// and the next visit starts at the level "next level" would have loaded.
test('a level won and the page closed on its results panel: the next visit starts at the next level', async () => {
  const context = await browser.createBrowserContext();
  const page = await phonePage(context);
  await page.goto(base + '?press-start&trace', { waitUntil: 'load' });
  await page.waitForLine(/^state: Playing/, 60000);
  assert.equal(await levelName(page), 'Tutorial01');
  await page.waitForLine(/^state: End/, 240000);
  await new Promise((r) => setTimeout(r, 4000));  // the results panel comes 3 s after the end, and saves
  await waitSaved(page);
  assert.equal(await levelName(page), 'Tutorial01', 'the level on screen stays until next level is pressed');
  const errors = [...page.errors];
  await page.close();

  const again = await phonePage(context);
  await again.goto(base + '?trace', { waitUntil: 'load' });
  await again.waitForLine(/^state: Start/);
  assert.equal(await levelName(again), 'Tutorial02', 'the won level is not played again');
  assert.deepEqual([...errors, ...again.errors], [], 'no console or page errors');
  await context.close();
});

// --- The data folder's storage: one tab keeps it, what cannot be kept is said on the page.

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const storageState = (page) => page.evaluate(() => Module.beelineStorage && Module.beelineStorage.state);
const noticeText = (page) => page.$eval('#notices', (n) => n.textContent);
const gameTime = (page) => page.evaluate(() => Module.ccall('beeline_game_time', 'number', [], []));

// The page hidden or shown again, as the browser says it when the player switches apps.
const setHidden = (page, hidden) => page.evaluate((h) => {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

// The data folder's records in IndexedDB, read behind the game's back: path -> {ms, text}
// (the contents as Latin-1 text, null for a folder).
const storedRecords = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const open = indexedDB.open('/data', 21);
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const out = {};
    const t = open.result.transaction(['FILE_DATA'], 'readonly');
    const cursor = t.objectStore('FILE_DATA').openCursor();
    cursor.onsuccess = () => {
      const c = cursor.result;
      if (!c) return;
      const v = c.value;
      out[c.key] = { ms: v.timestamp.getTime(), text: v.contents ? String.fromCharCode(...v.contents) : null };
      c.continue();
    };
    t.oncomplete = () => { open.result.close(); resolve(out); };
    t.onerror = () => reject(t.error);
  };
}));

// Puts records into the store as another writer would: {path: text}.
const storeBehindTheGame = (page, records) => page.evaluate((records) => new Promise((resolve, reject) => {
  const open = indexedDB.open('/data', 21);
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const t = open.result.transaction(['FILE_DATA'], 'readwrite');
    for (const [path, text] of Object.entries(records))
      t.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o100644, contents: Uint8Array.from(text, (ch) => ch.charCodeAt(0)) }, path);
    t.oncomplete = () => { open.result.close(); resolve(); };
    t.onerror = () => reject(t.error);
  };
}), records);

// The game's own files as stored, without the analytics store (SQLite's, read through the dump).
const progressFiles = async (page) => Object.fromEntries(Object.entries(await storedRecords(page))
  .filter(([p, r]) => r.text !== null && !/analytics\.db/.test(p)).map(([p, r]) => [p, r.text]));

const analyticsDump = async (page) => {
  page.log.length = 0;
  await page.goto(base + '?analytics-dump', { waitUntil: 'load' });
  await page.waitForLine(/^beeline: analytics dump done/);
  return page.log.filter((l) => l.startsWith('{'));
};

test('a second tab says the game is open elsewhere and plays without saving; the first tab\'s progress is kept whole', async () => {
  const context = await browser.createBrowserContext();
  const a = await phonePage(context);
  await a.goto(base + '?trace', { waitUntil: 'load' });
  await a.waitForLine(/^state: Start/);
  const b = await phonePage(context);
  await b.goto(base + '?trace', { waitUntil: 'load' });
  await b.waitForLine(/^state: Start/);
  assert.equal(await storageState(b), 'elsewhere');
  assert.match(await noticeText(b), /open in another tab.*without saving/);
  assert.equal(await noticeText(a), '', 'the first tab keeps the progress and says nothing');

  // A (reloaded with the autopilot: a reload keeps the folder) wins two levels while B waits.
  await a.bringToFront();  // a tab behind another gets no animation frames
  const played = await autoplay(a, 2);
  assert.ok(played.followers > 0);
  assert.equal(await storageState(a), 'kept');
  await waitSaved(a);
  const events = a.log.filter((l) => l.startsWith('analytics: ')).length;
  await a.close({ runBeforeUnload: true });
  // B, left open, pauses (the game saves then) and comes back, and idles past its
  // two-second store rounds.
  await setHidden(b, true);
  await sleep(500);
  await setHidden(b, false);
  await sleep(4500);

  const c = await phonePage(context);
  const stored = await analyticsDump(c);
  assert.ok(stored.length >= events, `A's events are kept (${stored.length} stored, ${events} sent)`);
  const files = await progressFiles(c);
  assert.ok(Object.keys(files).some((p) => /\/Saves\/.+\.save$/.test(p)), `the saves are there: ${Object.keys(files)}`);
  assert.ok('/data/prefs.json' in files, `prefs.json is there: ${Object.keys(files)}`);
  c.log.length = 0;
  await c.goto(base + '?trace', { waitUntil: 'load' });
  await c.waitForLine(/^state: Start/);
  assert.notEqual(await levelName(c), 'Tutorial01', 'the next tab goes on from A\'s progress');
  assert.deepEqual(b.errors, [], 'no console errors in the second tab');
  assert.equal(b.log.filter((l) => /another tab/.test(l)).length, 1, 'the second tab said it once');
  await context.close();
});

test('the tab that keeps the folder stores only what it changed', async () => {
  const context = await browser.createBrowserContext();
  const page = await phonePage(context);
  await page.goto(base + '?trace', { waitUntil: 'load' });
  await page.waitForLine(/^state: Start/);
  await waitSaved(page);
  const save = Object.keys(await progressFiles(page)).find((p) => /\/Saves\/.+\.save$/.test(p));
  assert.ok(save, 'the boot wrote the saves');
  // Another writer (an older copy of the game, say) stores a file this tab never loaded and
  // a copy of a save that this tab has and leaves as it is.
  await storeBehindTheGame(page, { '/data/written-elsewhere.txt': 'kept', [save]: 'written elsewhere' });

  // The tab changes one file: the vibration switch, tapped on the menu.
  await waitFor(() => settingsSwitch(page, 'Vibration'), 20000, 'the vibration switch on screen');
  await sleep(1500);  // the menu slides in
  const [x, y] = await settingsSwitch(page, 'Vibration');
  await page.touchscreen.tap(x, y);
  await waitFor(async () => /"Settings.Vibration": 0/.test((await progressFiles(page))['/data/prefs.json'] || ''), 10000,
    'the switch stored');
  await sleep(2500);  // a periodic round too
  await waitSaved(page);
  const files = await progressFiles(page);
  assert.equal(files['/data/written-elsewhere.txt'], 'kept', 'a file the tab does not know of stays');
  assert.equal(files[save], 'written elsewhere', 'a file the tab did not change is not written back');
  assert.deepEqual(page.errors, [], 'no console errors');
  await context.close();
});

test('without IndexedDB, with a store it cannot read, or with its writes refused, the game plays and the page says once that progress is not kept', async () => {
  // No store at all (some private modes), and a store whose records cannot be read: the
  // page says so once and the game plays, keeping nothing (a store it could not read is
  // not written over).
  const noStore = [
    { what: 'no IndexedDB', state: 'none', line: /progress is not kept/,
      setup: () => Object.defineProperty(window, 'indexedDB', { configurable: true, value: undefined }) },
    { what: 'an unreadable store', state: 'unreadable', line: /cannot be read.*keeps nothing/,
      setup: () => {
        window.beelineBrokenStore = true;
        const open = IDBObjectStore.prototype.openCursor;
        IDBObjectStore.prototype.openCursor = function (...args) {
          if (window.beelineBrokenStore) throw new DOMException('the records cannot be read', 'UnknownError');
          return open.apply(this, args);
        };
      } },
  ];
  for (const c of noStore) {
    const context = await browser.createBrowserContext();
    const page = await phonePage(context);
    await page.evaluateOnNewDocument(c.setup);
    await page.goto(base + '?trace', { waitUntil: 'load' });
    await page.waitForLine(/^state: Start/);
    assert.equal(await storageState(page), c.state, c.what);
    assert.match(await noticeText(page), c.line, c.what);
    const at = await waitFor(() => startButton(page), 20000, 'the start button on screen');
    await sleep(1500);
    await page.touchscreen.tap(...((await startButton(page)) || at));
    await page.waitForLine(/^state: Playing/, 20000);
    const t0 = await gameTime(page);
    await sleep(5000);
    assert.ok((await gameTime(page)) > t0 + 2, `${c.what}: the level plays`);
    assert.deepEqual(page.errors, [], `${c.what}: no console or page errors`);
    const said = page.log.filter((l) => /abort|no storage|not kept|cannot be read/i.test(l));
    assert.equal(said.length, 1, `${c.what}: said once: ${said}`);
    if (c.state === 'unreadable') {
      await page.evaluate(() => { window.beelineBrokenStore = false; });
      assert.deepEqual(await storedRecords(page), {}, 'nothing written into the store it could not read');
    }
    await context.close();
  }

  // A store that refuses writes (its quota used up), then takes them again. The browser's
  // quota cannot be set small from here, so a full store is played: each put fails as
  // one does.
  const context = await browser.createBrowserContext();
  const page = await phonePage(context);
  await page.evaluateOnNewDocument(() => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      if (window.beelineStoreFull) throw new DOMException('the quota is used up', 'QuotaExceededError');
      return put.apply(this, args);
    };
  });
  await page.goto(base + '?trace', { waitUntil: 'load' });
  await page.waitForLine(/^state: Start/);
  await waitSaved(page);
  await page.evaluate(() => { window.beelineStoreFull = true; });
  for (let i = 0; i < 3; ++i) {  // three pauses, three saves refused, and the periodic rounds
    await setHidden(page, true);
    await sleep(300);
    await setHidden(page, false);
    await sleep(2200);
  }
  assert.match(await noticeText(page), /refused.*progress is not kept/);
  assert.match(await page.evaluate(() => Module.beelineStorage.refused), /QuotaExceededError/);
  assert.equal(page.log.filter((l) => /refused/.test(l)).length, 1, `said once: ${page.log.filter((l) => /refused/.test(l))}`);
  assert.equal(await page.evaluate(() => Module.beelineStorage.busy), false, 'a refused store does not block the next');
  await page.evaluate(() => { window.beelineStoreFull = false; });
  await waitSaved(page);
  await waitFor(async () => (await noticeText(page)) === '', 10000, 'the line gone once the store takes writes again');
  assert.deepEqual(page.errors, [], 'no console or page errors');
  await context.close();
});

test('the page hidden saves the progress into IndexedDB, and so does closing the tab', async () => {
  const context = await browser.createBrowserContext();
  let page = await phonePage(context);
  await page.goto(base + '?trace', { waitUntil: 'load' });
  await page.waitForLine(/^state: Start/);
  await waitSaved(page);
  const saves = (records) => Object.fromEntries(Object.entries(records).filter(([p]) => /\/Saves\/.+\.save$/.test(p)));
  const newer = (now, then) => Object.keys(then).length > 0 && Object.keys(then).every((p) => now[p] && now[p].ms > then[p].ms);

  let before = saves(await storedRecords(page));
  await sleep(50);
  await setHidden(page, true);
  await waitFor(async () => newer(saves(await storedRecords(page)), before), 10000, 'the saves stored when the page went hidden');
  await setHidden(page, false);

  before = saves(await storedRecords(page));
  await sleep(50);
  await page.close({ runBeforeUnload: true });
  page = await phonePage(context);
  await page.goto(base + '?analytics-dump', { waitUntil: 'load' });  // reads, starts no game
  await page.waitForLine(/^beeline: analytics dump done/);
  assert.ok(newer(saves(await storedRecords(page)), before), 'the saves stored when the tab closed');
  await context.close();
});

test('a lost WebGL context pauses the level with a line on the page; restored, the game draws again and goes on', async () => {
  const context = await browser.createBrowserContext();
  const page = await phonePage(context);
  await page.goto(base + '?trace', { waitUntil: 'load' });
  await page.waitForLine(/^state: Start/);
  const at = await waitFor(() => startButton(page), 20000, 'the start button on screen');
  await sleep(1500);
  await page.touchscreen.tap(...((await startButton(page)) || at));
  await page.waitForLine(/^state: Playing/, 20000);
  await sleep(1500);
  const level = await levelName(page);

  await page.evaluate(() => {
    window.beelineLoseContext = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
    window.beelineLoseContext.loseContext();
  });
  await waitFor(async () => /graphics were lost/.test(await noticeText(page)), 5000, 'the line about the lost graphics');
  const stood = await gameTime(page);
  await sleep(1500);
  assert.equal(await gameTime(page), stood, 'the game stands still while the context is lost');

  await page.evaluate(() => window.beelineLoseContext.restoreContext());
  await waitFor(async () => (await noticeText(page)) === '', 5000, 'the line gone once the context is back');
  await sleep(1500);
  assert.ok((await gameTime(page)) > stood + 0.5, 'the game goes on');
  assert.equal(await levelName(page), level, 'in the same level');
  assert.deepEqual(page.log.filter((l) => /^state: /.test(l)).slice(-1), ['state: Playing'], 'still playing');
  const pixels = await canvasPixels(page);
  assert.ok(pixels.colours > 20, `the level is drawn again (${pixels.colours} colours)`);
  assert.deepEqual(page.errors, [], 'no console or page errors');
  await context.close();
});

test('the page sends its events to the collector; while it fails they wait, leaving the page beacons them, the next visit sends them', async () => {
  // A collector on 127.0.0.1 as ClickHouse's HTTP interface answers the page: the insert in
  // the query, the game's user and password as parameters, rows of JSONEachRow, and the
  // header that lets the page read the answer.
  const requests = [];
  let failing = true;
  const collector = http.createServer((req, res) => {
    let body = '';
    req.on('data', (d) => { body += d; });
    req.on('end', () => {
      const url = new URL(req.url, 'http://x');
      const valid = url.searchParams.get('query') === 'INSERT INTO beeline_ingest.events FORMAT JSONEachRow' &&
        url.searchParams.get('user') === 'beeline_game' && url.searchParams.get('password') === 'not-built-in';
      const rows = body.split('\n').filter(Boolean).map((l) => JSON.parse(l));
      const status = failing || !valid ? 503 : 200;
      requests.push({ status, valid, rows, mode: req.headers['sec-fetch-mode'] });
      res.writeHead(status, { 'Access-Control-Allow-Origin': '*', 'Content-Type': 'text/plain' }).end(status === 200 ? '' : 'down');
    });
  });
  await new Promise((r) => collector.listen(0, '127.0.0.1', r));
  const address = `http://127.0.0.1:${collector.address().port}/?user=beeline_game&password=not-built-in`;
  const param = `analytics-url=${encodeURIComponent(address)}`;
  const context = await browser.createBrowserContext();
  try {
    const page = await phonePage(context);
    // Two levels; the page is left while the second plays.
    await page.goto(base + `?autopilot&levels=2&trace&${param}`, { waitUntil: 'load' });
    await page.waitForLine(/^level Tutorial01: followers/, 200000);
    await waitFor(() => requests.length > 0, 20000, 'a first try');
    assert.ok(requests.every((r) => r.valid), 'every request is the insert, as the game\'s user');
    assert.ok(requests.every((r) => r.status === 503 && r.mode === 'cors'), 'tried with fetch, and refused');
    const failed = requests.length;

    // The page being left (its pagehide, which a phone may send without a quit): what
    // waits goes with sendBeacon, whose answer is never read.
    await page.evaluate(() => window.dispatchEvent(new Event('pagehide')));
    await waitFor(() => requests.slice(failed).some((r) => r.mode === 'no-cors' && r.rows.length > 0), 10000, 'the beacon');
    failing = false;
    await page.goto('about:blank');
    const beacon = requests.slice(failed).find((r) => r.mode === 'no-cors');
    assert.ok(beacon.valid);
    const result = beacon.rows.find((row) => row.kind === 'level_result');
    assert.ok(result, 'the beacon carries the unsent level end');
    assert.equal(result.level, 'Tutorial01');
    assert.match(result.event_id, /^[0-9a-f]{32}:\d+:\d+$/, 'install, session and sequence; no device id');
    assert.equal(JSON.parse(result.data).level, 'Tutorial01');

    // The next visit sends everything that waited (a beacon is never counted as sent).
    const firstRun = new Set(beacon.rows.map((row) => row.event_id));
    const before = requests.length;
    await page.goto(base + `?trace&${param}`, { waitUntil: 'load' });
    await page.waitForLine(/^state: Start/);
    const taken = () => new Set(requests.slice(before).filter((r) => r.status === 200 && r.mode === 'cors')
      .flatMap((r) => r.rows.map((row) => row.event_id)));
    await waitFor(() => [...firstRun].every((id) => taken().has(id)), 20000, 'the waiting events sent');
    const sent = requests.slice(before).filter((r) => r.status === 200 && r.mode === 'cors').flatMap((r) => r.rows);
    assert.equal(new Set(sent.map((r) => r.event_id)).size, sent.length, 'each event sent once by fetch');
    // The browser itself logs each answer of 503 as a failed load.
    assert.deepEqual(page.errors.filter((e) => !/status of 503/.test(e)), [], 'no console or page errors');
    await page.close();
  } finally {
    await context.close();
    collector.close();
  }
});

// --- A phone's notch and home bar, the wallet and the looks kept in the page's storage.

// "left top right bottom" of a widget in CSS pixels ('start': the start button, 'score': the
// level's score panel at the top), null when it is not on screen.
const widgetRect = async (page, which) => {
  const t = await page.evaluate((w) => Module.ccall('beeline_widget_rect', 'string', ['string', 'number'], [w, devicePixelRatio]),
    which);
  if (!t) return null;
  const [left, top, right, bottom] = t.split(' ').map(Number);
  return { left, top, right, bottom };
};

// The page's safe-area insets as a notched phone's browser gives them, by a style sheet
// over the element the game measures them with; null takes them away. A resize follows, as
// on a rotation.
const setInsets = (page, insets) => page.evaluate((i) => {
  let s = document.getElementById('test-insets');
  if (!i) { if (s) s.remove(); } else {
    if (!s) { s = document.createElement('style'); s.id = 'test-insets'; document.head.appendChild(s); }
    s.textContent = `#beeline-safe-area { padding: ${i.top}px ${i.right}px ${i.bottom}px ${i.left}px !important; }`;
  }
  window.dispatchEvent(new Event('resize'));
}, insets);

// Waits until a widget's rectangle has settled (menus slide) and differs from `unlike`.
async function settledRect(page, which, unlike = null) {
  let last = null;
  return waitFor(async () => {
    const r = await widgetRect(page, which);
    const same = r && last && JSON.stringify(r) === JSON.stringify(last);
    last = r;
    return same && JSON.stringify(r) !== JSON.stringify(unlike) ? r : null;
  }, 20000, `the ${which} widget settled`);
}

test('the HUD\'s top row and the bottom buttons keep inside the page\'s safe-area insets, at start and after a resize', async () => {
  const notch = { top: 44, right: 0, bottom: 34, left: 20 };
  const near = (a, b, what) => assert.ok(Math.abs(a - b) < 1.5, `${what}: ${a} vs ${b}`);

  // Without insets, then with them after a resize: the start button rises by the home bar
  // and moves right by half the left inset (it is centred in what is left).
  const page = await phonePage();
  await page.goto(base + '?trace', { waitUntil: 'load' });
  await page.waitForLine(/^state: Start/);
  const plain = await settledRect(page, 'start');
  await setInsets(page, notch);
  const inset = await settledRect(page, 'start', plain);
  near(inset.bottom, plain.bottom - notch.bottom, 'the start button above the home bar');
  near(inset.left, plain.left + notch.left / 2, 'the start button centred between the insets');
  assert.ok(inset.bottom <= 960 - notch.bottom, 'the start button clear of the home bar');

  // In the level the score panel sits below the notch; the insets gone, it goes back up.
  const [x, y] = await startButton(page);
  await page.touchscreen.tap(x, y);
  await page.waitForLine(/^state: Playing/, 20000);
  const under = await settledRect(page, 'score');
  assert.ok(under.top >= notch.top, `the score panel below the notch (top ${under.top})`);
  await setInsets(page, null);
  const top = await settledRect(page, 'score', under);
  near(top.top, under.top - notch.top, 'the score panel back at the top');
  assert.deepEqual(page.errors, [], 'no console or page errors');
  await page.close();

  // A page that has the insets when it loads lays the menu out inside them from the start.
  const early = await phonePage();
  await early.evaluateOnNewDocument((i) => document.addEventListener('DOMContentLoaded', () => {
    const s = document.createElement('style');
    s.textContent = `#beeline-safe-area { padding: ${i.top}px ${i.right}px ${i.bottom}px ${i.left}px !important; }`;
    document.head.appendChild(s);
  }), notch);
  await early.goto(base + '?trace', { waitUntil: 'load' });
  await early.waitForLine(/^state: Start/);
  const first = await settledRect(early, 'start');
  near(first.bottom, inset.bottom, 'the start button above the home bar from the first frame on');
  near(first.left, inset.left, 'and between the side insets');
  assert.deepEqual(early.errors, [], 'no console or page errors');
  await early.close();
});

const coins = (page) => page.evaluate(() => Module.ccall('beeline_coins', 'number', [], []));

test('the coins of a won level are still in the wallet after the page reloads', async () => {
  const context = await browser.createBrowserContext();
  const page = await phonePage(context);
  await page.goto(base + '?autopilot&levels=1&trace', { waitUntil: 'load' });
  const line = await page.waitForLine(/^coins \d+$/, 300000);
  const won = Number(/\d+/.exec(line)[0]);
  assert.ok(won > 0, `the level won paid coins (${won})`);
  await page.waitForLine(/^beeline: the autopilot finished 1 of 1 levels/, 60000);
  await waitSaved(page);

  page.log.length = 0;
  await page.reload({ waitUntil: 'load' });
  await page.waitForLine(/^state: Start/);
  assert.equal(await coins(page), won, 'the wallet after the reload');
  assert.deepEqual(page.errors, [], 'no console or page errors');
  await context.close();
});

// How many sampled pixels of the canvas are of the Berry look's pink body (lit or in shade).
const pinkPixels = (page) => page.evaluate(() => {
  const c = document.getElementById('canvas');
  const t = document.createElement('canvas');
  t.width = c.width; t.height = c.height;
  const g = t.getContext('2d');
  g.drawImage(c, 0, 0);
  const d = g.getImageData(0, 0, t.width, t.height).data;
  let n = 0;
  for (let i = 0; i < d.length; i += 4 * 7) {
    const r = d[i], gr = d[i + 1], b = d[i + 2];
    if (r > 120 && gr < r * 0.55 && b > gr * 1.2 && b < r * 0.8) ++n;
  }
  return n;
});

// The main save as stored, with its entries changed: {name: value}. The file is a
// one-string stream: a header, the string's record (its length in 7-bit groups), an end.
const editMainSave = async (page, entries) => {
  const files = await progressFiles(page);
  const name = Object.keys(files).find((p) => /\/Saves\/MainSave\.save$/.test(p));
  assert.ok(name, 'the main save is stored');
  const text = files[name];
  const json = JSON.parse(text.slice(text.indexOf('{'), text.lastIndexOf('}') + 1));
  for (const [k, v] of Object.entries(entries)) {
    const e = json.SaveCluster.find((c) => c.Name === k);
    if (e) e.Value = v; else json.SaveCluster.push({ Name: k, Value: v });
  }
  const body = JSON.stringify(json);
  let length = '';
  for (let n = body.length; ; n >>= 7) {
    length += String.fromCharCode((n & 0x7f) | (n > 0x7f ? 0x80 : 0));
    if (n <= 0x7f) break;
  }
  const head = text.slice(0, text.indexOf('\x06\x01\x00\x00\x00') + 5);
  return { [name]: head + length + body + '\x0b' };
};

test('a look bought before the page loads is worn by the bee in the level', async () => {
  const context = await browser.createBrowserContext();
  const page = await phonePage(context);
  const play = async () => {
    page.log.length = 0;
    await page.goto(base + '?press-start&trace', { waitUntil: 'load' });
    await page.waitForLine(/^state: Playing/, 60000);
    await sleep(2500);  // the bee is on its way
    return pinkPixels(page);
  };
  const classic = await play();
  await waitSaved(page);
  const errors = [...page.errors];

  // The save changed with the game away (a page of the site without it), as a purchase
  // in an earlier visit leaves it.
  await page.goto(base + 'icon.svg');
  await storeBehindTheGame(page, await editMainSave(page, { OwnedLooks: 'Classic,Berry', WornLook: 'Berry' }));
  page.errors.length = 0;  // that page's favicon, not the game's
  const berry = await play();
  assert.ok(berry > classic * 3 + 100, `the bee wears the pink look (${classic} pink pixels in the classic look, ${berry} in Berry)`);
  assert.deepEqual([...errors, ...page.errors], [], 'no console or page errors');
  await context.close();
});
