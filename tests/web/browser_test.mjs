// Browser tests of the web build (build/web/): headless Chromium as a phone, 540 x 960 CSS
// pixels at a pixel ratio of 2 with touch, driven by puppeteer-core. The page is served
// from this process on 127.0.0.1.
import { test, before, after } from 'node:test';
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
  assert.equal(await levelName(page), 'Tutorial02', 'the game goes on where it was left');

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
  assert.equal(count(12) + count(40), felt.length, `nothing else vibrates: ${felt}`);
  if (played.knockBacks === 0) t.diagnostic('the autopilot flew into no knock-back this time');
  const heard = await page.evaluate(() => ({ contexts: beelineAudio.contexts.map((c) => c.state), started: beelineAudio.started }));
  assert.deepEqual(heard.contexts, ['running'], 'one AudioContext, running after the gesture');
  assert.ok(heard.started > played.followers, `the levels' sounds were started (${heard.started} sources)`);
  t.diagnostic(`${heard.started} Web Audio sources started; ${count(12)} soft and ${count(40)} firm vibrations`);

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
