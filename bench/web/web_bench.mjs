// Browser build figures for docs/PERFORMANCE.md:
//  - transfer size of the page's files, compressed as a server sends them (gzip -9, brotli);
//  - navigation to the first drawn frame in headless Chromium (median of 5 fresh visits);
//  - the browser's frame time beside the native build's on the same scene (the autopilot's
//    first level, both on software GL), alternating runs in one session.
// Usage: node bench/web/web_bench.mjs [runs]   (after scripts/build-web.sh and a desktop build)
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import os from 'node:os';
import zlib from 'node:zlib';
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
const require = createRequire(path.join(repo, 'tests/web/package.json'));
const puppeteer = require('puppeteer-core');
const web = path.join(repo, 'build/web');
const native = process.env.BEELINE_NATIVE || path.join(repo, 'build/test/app/beeline');
const runs = Number(process.argv[2] || 3);

const files = ['index.html', 'beeline.js', 'beeline.wasm', 'beeline.data', 'sw.js', 'manifest.webmanifest', 'icon.svg'];
let raw = 0, gz = 0, br = 0;
console.log('file                    raw KB   gzip KB  brotli KB');
for (const f of files) {
  const b = fs.readFileSync(path.join(web, f));
  const g = zlib.gzipSync(b, { level: 9 }).length;
  const r = zlib.brotliCompressSync(b, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  raw += b.length; gz += g; br += r;
  console.log(`${f.padEnd(22)} ${(b.length / 1024).toFixed(0).padStart(7)} ${(g / 1024).toFixed(0).padStart(9)} ${(r / 1024).toFixed(0).padStart(10)}`);
}
console.log(`${'all'.padEnd(22)} ${(raw / 1024).toFixed(0).padStart(7)} ${(gz / 1024).toFixed(0).padStart(9)} ${(br / 1024).toFixed(0).padStart(10)}`);

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((req, res) => {
  const p = new URL(req.url, 'http://x').pathname;
  const file = path.join(web, p === '/' ? 'index.html' : path.normalize(p));
  if (!file.startsWith(web) || !fs.existsSync(file)) return res.writeHead(404).end();
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const base = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'beeline-bench-'));
const args = ['--use-gl=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args, userDataDir: profile,
  protocolTimeout: 600000 });

async function visit(query, pattern, timeout) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.emulate({ viewport: { width: 540, height: 960, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
    userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
  const line = new Promise((resolve, reject) => {
    const t = setTimeout(() => reject(new Error('timed out')), timeout);
    page.on('console', (m) => { const x = pattern.exec(m.text()); if (x) { clearTimeout(t); resolve(x); } });
  });
  await page.goto(base + query);
  const m = await line;
  await context.close();
  return m;
}
const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];

const first = [];
for (let i = 0; i < 5; ++i) first.push(Number((await visit('', /^beeline: first frame at (\d+) ms/, 60000))[1]));
console.log(`navigation to first drawn frame: median ${median(first)} ms (${first.join(', ')})`);

const frameRe = /frame time median ([\d.]+) ms over (\d+) frames/;
const webMs = [], nativeMs = [];
for (let i = 0; i < runs; ++i) {
  webMs.push(Number((await visit('?autopilot&levels=1&trace', frameRe, 600000))[1]));
  const out = execFileSync(native, ['--autopilot', '--levels', '1', '--trace', '--data-dir', fs.mkdtempSync(path.join(os.tmpdir(), 'beeline-native-'))],
    { env: { ...process.env, SDL_VIDEODRIVER: 'offscreen' }, encoding: 'utf8', maxBuffer: 1 << 26 });
  nativeMs.push(Number(frameRe.exec(out)[1]));
}
console.log(`frame time (tick and draw, median of each run): browser ${webMs.join(', ')} ms; native ${nativeMs.join(', ')} ms`);
console.log(`browser / native: ${(median(webMs) / median(nativeMs)).toFixed(2)}`);
await browser.close();
server.close();
fs.rmSync(profile, { recursive: true, force: true });
