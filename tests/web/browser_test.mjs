// The web build, played in headless Chromium through its DevTools protocol (puppeteer-core).
//
// The page is served from a local server that also plays the telemetry and remote-configuration host.
// Driven through the page's automation driver (the same JSON lines as `workshop --drive`), with real
// mouse and touch events dispatched on the canvas, the test accepts the terms, puts each stage's tip
// away, serves one customer through the colour dip, checks the coins reach 100 and survive a reload, that a screenshot of the hand-back shows the scene,
// that the design-variant event posted by the page is byte for byte the one the desktop build posts for
// the same event, and that the console shows no error. Without the driver it plays in real time: each
// animation frame takes the game steps its time calls for and draws once, a click reaches the game, and
// the terms link opens in a new tab. It also measures the first frame and the frame time, and prints
// them.
//
//   node tests/web/browser_test.mjs SITE_DIR
// Environment: CHROMIUM (the browser; default: chromium on PATH), WORKSHOP_DESKTOP (the desktop program
// for the telemetry comparison; default build/ci, build/release or build/debug), WORKSHOP_DESKTOP_RELEASE
// (an optimised desktop program for the frame-time ratio; default build/release), WEB_TEST_OUT (where
// screenshots go; default build/web/test).
import {spawn} from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import puppeteer from 'puppeteer-core';

import {crop, decodePng, variety} from './png.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..', '..');
const site = path.resolve(process.argv[2] || path.join(repo, 'build', 'web', 'web'));
const outDir = process.env.WEB_TEST_OUT || path.join(repo, 'build', 'web', 'test');
fs.mkdirSync(outDir, {recursive: true});

// ---------------------------------------------------------------------------------------------------
// Results

let passed = 0, failed = 0;
const figures = {};
function check(name, ok, detail = '') {
  if (ok) {
    passed++;
    console.log(`web test: ok   ${name}`);
  } else {
    failed++;
    console.log(`web test: FAIL ${name}${detail ? ': ' + detail : ''}`);
  }
  return ok;
}
function fatal(message) {
  console.log(`web test: FAIL ${message}`);
  failed++;
  finish();
}
function finish() {
  if (Object.keys(figures).length) console.log('web test: figures ' + JSON.stringify(figures));
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------------
// The local host: the page's files, the remote configuration and the telemetry endpoint.

const telemetryKey = 'webtest-key-0123';  // 16 bytes: AES-128
const clientTag = 'WEBTEST';
const variant = 'WebVariant7';
const termsPath = '/terms.html';
const posts = [];  // {body, contentType, origin, from}
const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
               '.data': 'application/octet-stream', '.png': 'image/png', '.json': 'application/json'};

const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://localhost');
  if (url.pathname === '/api/v1/config' && req.method === 'GET') {
    res.writeHead(200, {'Content-Type': 'application/json', 'Cache-Control': 'no-store'});
    res.end(JSON.stringify({amazon_DesignerEvent: variant, googleplay_iap_key: variant}));
    return;
  }
  if (url.pathname === '/api/v1/analytics/event' && req.method === 'POST') {
    const chunks = [];
    req.on('data', c => chunks.push(c));
    req.on('end', () => {
      posts.push({body: Buffer.concat(chunks).toString('latin1'), contentType: req.headers['content-type'],
                  origin: req.headers['mainorigin'], from: req.headers['user-agent'] || ''});
      res.writeHead(200, {'Content-Type': 'text/plain'});
      res.end('ok');
    });
    return;
  }
  if (url.pathname === termsPath) {
    res.writeHead(200, {'Content-Type': 'text/html'});
    res.end('<!doctype html><title>Terms of use</title><p>The terms of use.</p>');
    return;
  }
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    res.writeHead(405);
    res.end();
    return;
  }
  const name = url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname.slice(1));
  const file = path.resolve(site, name);
  if (!file.startsWith(site + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404, {'Content-Type': 'text/plain'});
    res.end('not found');
    return;
  }
  res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                      'Cache-Control': 'no-store'});
  fs.createReadStream(file).pipe(res);
});
await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;
const deploy = {telemetry_url: origin, telemetry_key: telemetryKey, client_tag: clientTag,
                remote_config_url: origin + '/api/v1/config', store_build: 'Amazon', terms_url: origin + termsPath};

// ---------------------------------------------------------------------------------------------------
// The browser

function onPath(names) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const n of names) {
      const p = path.join(dir, n);
      if (fs.existsSync(p)) return p;
    }
  }
  return null;
}
const chromium = process.env.CHROMIUM || onPath(['chromium', 'chromium-browser', 'google-chrome']);
if (!chromium) fatal("no Chromium found: install Debian's chromium package (bash scripts/setup.sh --web) or set CHROMIUM");

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'workshop-web-test-'));
const args = ['--use-gl=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', '--disable-quic', '--no-first-run',
              '--no-default-browser-check', '--disable-features=Translate,MediaRouter', '--mute-audio',
              '--window-size=1280,720'];
if (process.getuid?.() === 0) args.push('--no-sandbox');  // Chromium refuses to start as root otherwise
let browser;
try {
  browser = await puppeteer.launch({executablePath: chromium, headless: true, args, userDataDir: profile,
                                    protocolTimeout: 180000, dumpio: !!process.env.WEB_TEST_VERBOSE});
} catch (e) {
  fatal(`Chromium (${chromium}) did not start: ${e.message.split('\n')[0]}`);
}
const page = await browser.newPage();
await page.setViewport({width: 1280, height: 720, deviceScaleFactor: 1, hasTouch: true});
await page.evaluateOnNewDocument(d => {
  window.workshopDeploy = d;
  // Every WebGL draw call the page makes, counted: the game's frame tally says how many it should be.
  window.webglDraws = 0;
  const proto = window.WebGL2RenderingContext && WebGL2RenderingContext.prototype;
  if (proto) {
    for (const name of ['drawArrays', 'drawElements', 'drawArraysInstanced', 'drawElementsInstanced',
                        'drawRangeElements']) {
      const original = proto[name];
      proto[name] = function (...a) { window.webglDraws++; return original.apply(this, a); };
    }
  }
  // Downloads the page offers (a Blob behind an object address, a link with a download name, clicked)
  // are kept here with their bytes in Base64 instead of being saved.
  window.offeredDownloads = [];
  const blobs = new Map();
  const createObjectURL = URL.createObjectURL;
  URL.createObjectURL = function (o) {
    const url = createObjectURL.call(URL, o);
    if (o instanceof Blob) blobs.set(url, o);
    return url;
  };
  const revokeObjectURL = URL.revokeObjectURL;
  URL.revokeObjectURL = function (url) {
    for (const d of window.offeredDownloads) if (d.url === url) d.revoked = true;
    return revokeObjectURL.call(URL, url);
  };
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    const blob = this.download && blobs.get(this.href);
    if (!blob) return click.call(this);
    const offer = {name: this.download, type: blob.type, size: blob.size, url: this.href, revoked: false, base64: null};
    window.offeredDownloads.push(offer);
    blob.arrayBuffer().then(b => {
      const bytes = new Uint8Array(b);
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      offer.base64 = btoa(text);
    });
  };
}, deploy);

const consoleErrors = [];
page.on('console', m => { if (m.type() === 'error') consoleErrors.push(m.text()); });
page.on('pageerror', e => consoleErrors.push('uncaught: ' + e.message));
page.on('requestfailed', r => consoleErrors.push(`request failed: ${r.url()} (${r.failure()?.errorText})`));
page.on('error', e => consoleErrors.push('the page crashed: ' + e.message));
page.on('response', r => { if (r.status() >= 400) consoleErrors.push(`HTTP ${r.status()} for ${r.url()}`); });

async function open(query) {
  const start = Date.now();
  await page.goto(origin + '/index.html' + query, {waitUntil: 'load'});
  await page.waitForFunction('window.workshop && (workshop.ready || workshop.failed)', {timeout: 120000});
  const failedText = await page.evaluate('workshop.failed');
  if (failedText) fatal(`the page could not start the game: ${failedText}`);
  return {wallMs: Date.now() - start, firstFrameMs: await page.evaluate('workshop.firstFrameMs')};
}

// ---------------------------------------------------------------------------------------------------
// Driving

async function drive(command) {
  const answer = await page.evaluate(line => workshop.drive(line), JSON.stringify(command));
  const json = JSON.parse(answer);
  if (!json.ok) throw new Error(`driver: ${JSON.stringify(command)} -> ${json.error}`);
  return json;
}
const step = (frames = 1) => drive({cmd: 'step', frames});
const state = () => drive({cmd: 'state'});
const where = p => drive({cmd: 'where', path: p});
const active = async p => (await drive({cmd: 'object', path: p})).activeInHierarchy;

// Steps one frame at a time until `ready()` holds; fails after `seconds` of game time. A stage's tip
// that shows meanwhile is read and put away, as a player does.
async function until(what, ready, seconds = 60) {
  for (let frames = 0; frames < seconds * 60; frames++) {
    await putTipAway();
    if (await ready()) return;
    await step(1);
  }
  throw new Error(`gave up waiting for ${what} after ${seconds} game seconds`);
}
async function pressable(p) {
  const r = await page.evaluate(line => JSON.parse(workshop.drive(line)), JSON.stringify({cmd: 'where', path: p}));
  return r.ok && r.kind === 'control' && r.pressable;
}

// Game pixels (origin bottom-left, drawing-buffer pixels) to the page's CSS pixels.
async function toPage(x, y) {
  return page.evaluate((gx, gy) => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return {x: r.left + gx * r.width / c.width, y: r.top + (c.height - gy) * r.height / c.height};
  }, x, y);
}

// A press of a shown control where it is now: with the mouse, down and up a frame apart, as a
// player's click; or with a finger.
async function pressNow(p, finger) {
  const spot = await where(p);
  const at = await toPage(spot.x, spot.y);
  if (finger) {
    await page.touchscreen.touchStart(at.x, at.y);
    await step(1);
    await page.touchscreen.touchEnd();
    await step(1);
    return;
  }
  await page.mouse.move(at.x, at.y);
  await step(1);
  await page.mouse.down();
  await step(1);
  await page.mouse.up();
  await step(1);
}

// The first-time tip of a stage, when one is up: "Got it" with a finger.
const tipButton = 'UI/How To Play/Card/Got it';
async function putTipAway() {
  if (await pressable(tipButton)) await pressNow(tipButton, true);
}

// A click with the mouse, once the control can be pressed.
async function click(p) {
  await until(`'${p}' to be pressable`, () => pressable(p));
  await pressNow(p, false);
}

// A tap with a finger.
async function tap(p) {
  await until(`'${p}' to be pressable`, () => pressable(p));
  await pressNow(p, true);
}

// ---------------------------------------------------------------------------------------------------
// One customer through the colour dip

async function serveOneCustomer() {
  await until('stage 0', async () => (await state()).stage === 0, 10);
  await click('UI/0 Character Screen/Accept');
  await until('stage 1 after accepting', async () => (await state()).stage === 1, 10);

  // Cleaning: the scraper follows the mouse's movement while the button is held, a row at a time.
  await until('the scraping tool', () => active('Stages/1 Clean/Tool'), 10);
  await step(36);
  await putTipAway();
  const centre = await toPage(640, 360);
  let finger = {...centre};
  await page.mouse.move(finger.x, finger.y);
  await step(1);
  await page.mouse.down();
  await step(1);
  const css = (await toPage(12, 0)).x - (await toPage(0, 0)).x;  // 12 game pixels in CSS pixels
  let frames = 0;
  let clean = false;
  const move = async (dx, dy) => {
    // A finger near the edge is lifted and put down in the middle again, as a player would.
    if (finger.x + dx < 20 || finger.x + dx > 1260 || finger.y + dy < 20 || finger.y + dy > 700) {
      await page.mouse.up();
      await step(1);
      finger = {...centre};
      await page.mouse.move(finger.x, finger.y);
      await step(1);
      await page.mouse.down();
      await step(1);
    }
    finger.x += dx;
    finger.y += dy;
    await page.mouse.move(finger.x, finger.y);
    await step(1);
    if (++frames % 15 === 0) clean = await active('UI/Stage Selector') || !(await active('Stages/1 Clean/Tool'));
  };
  // Up the screen moves the aim away from the camera: a long drag puts it in a corner first, then rows.
  for (let i = 0; i < 90 && !clean; i++) await move(-css, css);
  for (let pass = 0; !clean && pass < 4; pass++) {
    if (pass > 0) {
      for (let i = 0; i < 90 && !clean; i++) await move(-css, 0);
      for (let i = 0; i < 2 && !clean; i++) await move(css, 0);
    }
    for (let row = 0; row < 16 && !clean; row++) {
      const dir = row % 2 ? css : -css;
      for (let i = 0; i < 70 && !clean; i++) await move(0, dir);
      for (let i = 0; i < 4 && !clean; i++) await move(css, 0);
    }
  }
  await page.mouse.up();
  await step(1);
  await until('the decoration selector after cleaning', () => active('UI/Stage Selector'), 10);
  check('the shell is scraped clean with mouse drags on the canvas', true, '');
  await step(30);

  // The colour dip, with a finger: three drops, stirring over the bowl, done, dip.
  await tap('UI/Stage Selector/Card/Colour dip');
  await until('stage 2', async () => (await state()).stage === 2, 10);
  await step(60);
  for (const colour of [2, 5, 7]) {
    await tap(`UI/2 Colour Dip Screen/Colours/Colour ${colour}`);
    await step(108);  // the drop falls and spreads before the next one
  }
  await until('the stirring to be offered', () => pressable('UI/2 Colour Dip Screen/Stir Done/Done'), 20);
  const bowl = await where('Room/Bowl/Liquid');
  const strokes = [];
  for (let pass = 0; pass < 6; pass++) {
    const y = bowl.y - 90 + 30 * pass;
    for (let i = 0; i <= 30; i++) {
      const t = i / 30;
      strokes.push({x: pass % 2 ? bowl.x + 220 - 440 * t : bowl.x - 220 + 440 * t, y});
    }
  }
  await putTipAway();
  const first = await toPage(strokes[0].x, strokes[0].y);
  await page.touchscreen.touchStart(first.x, first.y);
  await step(1);
  for (const s of strokes) {
    const at = await toPage(s.x, s.y);
    await page.touchscreen.touchMove(at.x, at.y);
    await step(1);
  }
  await page.touchscreen.touchEnd();
  await step(1);
  await tap('UI/2 Colour Dip Screen/Stir Done/Done');
  await tap('UI/2 Colour Dip Screen/Dip Button/Dip');
  await until('stage 6 after the dip', async () => (await state()).stage === 6, 20);
  check('the colour dip is played with touches on the canvas', true);

  // Buttons and the hand-back.
  await until('the button picker', () => pressable('UI/6 Buttons Screen/Done'), 20);
  await tap('UI/6 Buttons Screen/Buttons/Grid/Button Set (1)');
  await click('UI/6 Buttons Screen/Done');
  await step(48);  // the presentation to the camera
  const shot = await page.screenshot({type: 'png'});
  fs.writeFileSync(path.join(outDir, 'handback.png'), shot);
  // A blank or cleared canvas has a handful of colours; the scene has hundreds, and the presented
  // controller in the middle of the screen (with its dipped marble) many of them.
  const image = decodePng(Buffer.from(shot));
  const whole = variety(image), middle = variety(crop(image, 0.3, 0.2, 0.4, 0.6));
  check('a screenshot of the hand-back shows the scene and the finished controller',
        whole.colours > 200 && whole.topShare < 0.95 && middle.colours > 100,
        `whole: ${whole.colours} colours, the commonest ${(100 * whole.topShare).toFixed(1)} %; middle: ` +
        `${middle.colours} colours, the commonest ${(100 * middle.topShare).toFixed(1)} %`);
  // Share from the hand-back: the page offers the share card as a download, and the film of the
  // controller's making beside it.
  await click('UI/Gallery Share/Share');
  await page.waitForFunction('offeredDownloads.length > 1 && offeredDownloads.every(d => d.base64 !== null)',
                             {timeout: 10000})
    .catch(() => {});
  const offers = await page.evaluate('offeredDownloads');
  const card = offers.length ? Buffer.from(offers[0].base64 || '', 'base64') : Buffer.alloc(0);
  let cardSize = 'not a PNG';
  try {
    const decoded = decodePng(card);
    cardSize = `${decoded.width}x${decoded.height}`;
  } catch {}
  check('Share from the hand-back offers the share card as a PNG download',
        offers.length >= 1 && /^controller-workshop-\d+\.png$/.test(offers[0].name) &&
          offers[0].type === 'image/png' && !offers[0].revoked && card.length === offers[0].size && cardSize === '640x360',
        offers.length ? `${offers.length} offered; '${offers[0].name}' ${offers[0].type}, ${card.length} of ` +
                          `${offers[0].size} bytes, ${cardSize}` : 'no download was offered');
  const film = offers.length > 1 ? Buffer.from(offers[1].base64 || '', 'base64') : Buffer.alloc(0);
  // A GIF's logical screen is its width and height, little-endian, after the six-byte signature.
  const filmSize = film.length > 10 ? `${film.readUInt16LE(6)}x${film.readUInt16LE(8)}` : 'none';
  check('and the film of its making as a looping GIF download',
        offers.length === 2 && /^controller-workshop-\d+\.gif$/.test(offers[1].name) && offers[1].type === 'image/gif' &&
          film.subarray(0, 6).toString('latin1') === 'GIF89a' && film.includes('NETSCAPE2.0') &&
          film.length === offers[1].size && film.length > 20000,
        offers.length > 1 ? `'${offers[1].name}' ${offers[1].type}, ${film.length} bytes, ${filmSize}`
                          : `${offers.length} offered`);
  await until('stage 0 after the delivery', async () => (await state()).stage === 0, 30);
  await until('the coins to land', async () => (await state()).coins >= 100, 30);
  await step(60);
}

// ---------------------------------------------------------------------------------------------------
// The desktop build's post for the same event, for the byte-for-byte comparison.

function desktopProgram(kind) {
  const env = kind === 'release' ? process.env.WORKSHOP_DESKTOP_RELEASE : process.env.WORKSHOP_DESKTOP;
  if (env) return fs.existsSync(env) ? env : null;
  const presets = kind === 'release' ? ['release'] : ['ci', 'release', 'debug', 'asan'];
  for (const p of presets) {
    const f = path.join(repo, 'build', p, 'app', 'workshop');
    if (fs.existsSync(f)) return f;
  }
  return null;
}

// Runs the desktop program driven with `lines`; resolves with the answers and the time between
// sending `timedFrom` (index) and its answer arriving.
function runDesktop(program, extraArgs, lines, env = {}) {
  return new Promise((resolve, reject) => {
    const data = fs.mkdtempSync(path.join(os.tmpdir(), 'workshop-desktop-'));
    const child = spawn(program, ['--drive', '--data-dir', data, ...extraArgs], {
      env: {...process.env, WORKSHOP_CONFIG_DIR: data, SDL_AUDIODRIVER: 'dummy',
            ASAN_OPTIONS: 'detect_leaks=0', ...env},
      stdio: ['pipe', 'pipe', 'pipe']});
    let out = '';
    const answers = [];
    const times = [];
    let sent = 0;
    const sendNext = () => {
      if (sent < lines.length) {
        times.push(performance.now());
        child.stdin.write(JSON.stringify(lines[sent++]) + '\n');
      } else {
        child.stdin.end();
      }
    };
    child.stdout.on('data', d => {
      out += d;
      let nl;
      while ((nl = out.indexOf('\n')) >= 0) {
        answers.push({json: JSON.parse(out.slice(0, nl)), ms: performance.now() - times[answers.length]});
        out = out.slice(nl + 1);
        sendNext();
      }
    });
    let log = '';
    child.stderr.on('data', d => { log = (log + d).slice(-4000); });
    child.on('error', reject);
    child.on('exit', code => code === 0 ? resolve(answers)
                                        : reject(new Error(`${program} exited with ${code}: ${log.trim().split('\n').slice(-5).join(' / ')}`)));
    sendNext();
  });
}

function decrypt(body) {
  const decipher = crypto.createDecipheriv('aes-128-ecb', Buffer.from(telemetryKey, 'utf8'), null);
  return Buffer.concat([decipher.update(Buffer.from(body, 'base64')), decipher.final()]).toString('utf8');
}

// ---------------------------------------------------------------------------------------------------

try {
  // 1. A fresh profile, driven: one whole customer.
  await open('?drive');
  const start = await state();
  check('the page starts the game in stage 0 with no coins', start.stage === 0 && start.coins === 0,
        JSON.stringify(start));

  // The first start asks for the terms. Their link, driven, is recorded and opens no tab; then the
  // player accepts them.
  const tabs = (await browser.pages()).length;
  check('the first start shows the terms page', await active('UI/Terms'));
  await click('UI/Terms/Card/Read');
  const asked = (await state()).lastOpenedUrl;
  check('driven, the terms link is recorded and opens no tab',
        asked === deploy.terms_url && (await browser.pages()).length === tabs, `recorded '${asked}'`);
  await click('UI/Terms/Card/Accept');
  await until('the terms page to close', async () => !(await active('UI/Terms')), 10);
  check('the terms are accepted with a click', true);
  await serveOneCustomer();
  const served = await state();
  check('one customer served through the colour dip earns 100 coins', served.coins === 100, `coins ${served.coins}`);
  // The dip's image went into the store (encoded on the main loop, a band of rows a frame) as a PNG.
  const dipped = (await drive({cmd: 'settings'})).settings.tempTexture1 || '';
  check('the dipped image is stored as Base64 of a PNG', dipped.startsWith('iVBORw0KGgo') && dipped.length > 1000,
        `tempTexture1 holds ${dipped.length} characters`);

  // The design-variant event went out once, encrypted, from the page.
  await until('the telemetry post', async () => posts.length > 0, 5);
  const webPost = posts[0];
  check('the page posts one design-variant event', posts.length === 1 && webPost.contentType === 'text/plain' &&
        webPost.origin === clientTag, JSON.stringify(posts.map(p => [p.contentType, p.origin])));

  // 2. A reload keeps the coins (and the reported variant: no second event).
  await page.waitForFunction('Module.workshopStorage.idle()', {timeout: 30000});
  await page.reload({waitUntil: 'load'});
  await page.waitForFunction('window.workshop && (workshop.ready || workshop.failed)', {timeout: 120000});
  const reloaded = await state();
  check('a reload keeps the coins', reloaded.coins === 100, `coins after the reload: ${reloaded.coins}`);
  await step(180);
  const stored = (await drive({cmd: 'settings'})).settings;
  check('a reload keeps the reported design variant and posts no second event',
        stored.LogEvent === variant && posts.length === 1, `LogEvent ${stored.LogEvent}, ${posts.length} posts`);

  // A reload at once after a change, with no time for the write-out to the browser's storage to finish
  // (as right after a payment), keeps it: the page's local storage holds it until that storage does.
  await click('UI/HUD/Settings');
  const soundBefore = (await drive({cmd: 'settings'})).settings.SoundOn;
  await click('UI/Settings/Card/Sound');
  const soundSet = (await drive({cmd: 'settings'})).settings.SoundOn;
  await page.reload({waitUntil: 'load'});
  await page.waitForFunction('window.workshop && (workshop.ready || workshop.failed)', {timeout: 120000});
  const soundAfter = (await drive({cmd: 'settings'})).settings.SoundOn;
  check('a reload right after a change keeps it', soundSet !== soundBefore && soundAfter === soundSet,
        `SoundOn ${soundBefore} -> ${soundSet}, after the reload ${soundAfter}`);
  await click('UI/HUD/Settings');
  await click('UI/Settings/Card/Sound');
  await click('UI/Settings/Card/Close');
  await until('the settings panel to close', async () => !(await active('UI/Settings')), 10);

  // Frame time under the driver at 1280x720: 120 frames, then a screenshot so the GPU has finished them.
  const t0 = performance.now();
  await step(120);
  await drive({cmd: 'screenshot', out: '/tmp/frame.png'});
  figures.webFrameMs = +((performance.now() - t0) / 120).toFixed(2);
  fs.writeFileSync(path.join(outDir, 'web-1280x720.png'), await page.screenshot({type: 'png'}));

  // Where the settings' controls are at 1280x720, for the player's clicks in real time below.
  await click('UI/HUD/Settings');
  await until('the settings panel', () => pressable('UI/Settings/Card/Terms'), 10);
  await step(30);
  const settingsSpots = {gear: await where('UI/HUD/Settings'), terms: await where('UI/Settings/Card/Terms'),
                         close: await where('UI/Settings/Card/Close')};
  await click('UI/Settings/Card/Close');
  await until('the settings panel to close', async () => !(await active('UI/Settings')), 10);

  // The canvas follows the window: a phone held upright, then a screen of twice the pixel density.
  for (const view of [{width: 720, height: 1280, deviceScaleFactor: 1}, {width: 400, height: 700, deviceScaleFactor: 2},
                      {width: 1280, height: 720, deviceScaleFactor: 1}]) {
    await page.setViewport({...view, hasTouch: true});
    const want = [view.width * view.deviceScaleFactor, view.height * view.deviceScaleFactor];
    // The page hears of the new size when the browser gets round to it: a busy machine may take a while.
    let screen = [];
    for (const t0 = Date.now(); Date.now() - t0 < 15000;) {
      await step(1);
      screen = (await where('UI/0 Character Screen/Accept')).screen;
      if (screen[0] === want[0] && screen[1] === want[1]) break;
      await new Promise(r => setTimeout(r, 100));
    }
    check(`the game draws ${want[0]}x${want[1]} pixels in a ${view.width}x${view.height} window at ` +
          `${view.deviceScaleFactor}x`, screen[0] === want[0] && screen[1] === want[1], JSON.stringify(screen));
  }
  // Driven, game time stands still between commands; a resize then (which clears the canvas) draws the
  // last frame again at the new size, so the canvas never stays blank until the next command.
  await page.setViewport({width: 960, height: 540, deviceScaleFactor: 1, hasTouch: true});
  const resizedTo = await page.waitForFunction('document.getElementById("canvas").width === 960', {timeout: 15000})
    .then(() => true, () => false);
  await page.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(r)))));
  const between = variety(decodePng(Buffer.from(await page.screenshot({type: 'png'}))));
  check('driven, a resize between commands shows the scene at the new size, not a blank canvas',
        resizedTo && between.colours > 150, `canvas resized: ${resizedTo}; ${between.colours} colours`);
  await page.setViewport({width: 1280, height: 720, deviceScaleFactor: 1, hasTouch: true});
  await page.waitForFunction('document.getElementById("canvas").width === 1280', {timeout: 15000}).catch(() => {});
  await step(1);

  // 3. The same event from the desktop build is the same bytes.
  const desktop = desktopProgram('any');
  if (check('a desktop build is there to compare the telemetry body with', desktop !== null,
            'build the desktop program first (cmake --preset ci && cmake --build --preset ci)')) {
    const before = posts.length;
    await runDesktop(desktop, ['--headless'],
                     [{cmd: 'press', path: 'UI/Terms/Card/Accept'}, {cmd: 'step', frames: 240}, {cmd: 'quit'}],
                     {WORKSHOP_TELEMETRY_URL: deploy.telemetry_url, WORKSHOP_TELEMETRY_KEY: telemetryKey,
                      WORKSHOP_CLIENT_TAG: clientTag, WORKSHOP_REMOTE_CONFIG_URL: deploy.remote_config_url,
                      WORKSHOP_STORE_BUILD: deploy.store_build});
    const desktopPost = posts[before];
    const same = desktopPost && desktopPost.body === webPost.body;
    check('the page posts the same telemetry body as the desktop build, byte for byte', same,
          desktopPost ? `web ${webPost.body} / desktop ${desktopPost.body}` : 'the desktop build posted nothing');
    const text = decrypt(webPost.body);
    check('the body decrypts to the design-variant event',
          text === '{"eventName":"EVENTNAME","custom_params":{"RemoveAdsBtn":"test"}}', text);
    figures.telemetryText = text;
  }

  // 4. The page as a player opens it: the real-time loop, its frame rate.
  const live = await open('');
  figures.firstFrameMs = Math.round(live.firstFrameMs);
  const rate = await page.evaluate(() => new Promise(resolve => {
    let n = 0;
    const t = performance.now();
    const tick = () => {
      if (++n < 240 && performance.now() - t < 6000) requestAnimationFrame(tick);
      else resolve({frames: n, ms: performance.now() - t});
    };
    requestAnimationFrame(tick);
  }));
  figures.webRealTimeFrameMs = +(rate.ms / rate.frames).toFixed(2);
  const liveShot = await page.screenshot({type: 'png'});
  fs.writeFileSync(path.join(outDir, 'realtime.png'), liveShot);
  const liveVariety = variety(decodePng(Buffer.from(liveShot)));
  check('the page runs the game in real time', rate.frames > 10 && liveVariety.colours > 150,
        `${rate.frames} frames in ${Math.round(rate.ms)} ms, ${liveVariety.colours} colours`);

  // Each animation frame takes the steps its real time calls for and draws once: over three seconds the
  // game time keeps up with the clock, and every WebGL draw call belongs to one frame the game drew.
  const tally = () => page.evaluate(() => ({...workshop.frameTally(), webglDraws: window.webglDraws,
                                             ms: performance.now()}));
  // The page's own animation frames over the same time: how many came late (a busy machine misses a
  // display frame now and then), which rightly take two or more steps.
  await page.evaluate(() => {
    const watch = window.frameWatch = {late: 0, on: true, last: null};
    const tick = t => {
      if (!watch.on) return;
      if (watch.last !== null && t - watch.last > 1.5 * 1000 / 60) watch.late++;
      watch.last = t;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const before = await tally();
  await new Promise(r => setTimeout(r, 3000));
  const after = await tally();
  const late = await page.evaluate(() => { window.frameWatch.on = false; return window.frameWatch.late; });
  const frames = after.frames - before.frames, steps = after.steps - before.steps;
  const byStepCount = after.byStepCount.map((n, i) => n - before.byStepCount[i]);
  const drawCalls = after.drawCalls - before.drawCalls, webglDraws = after.webglDraws - before.webglDraws;
  const gameSeconds = steps / 60, clockSeconds = (after.ms - before.ms) / 1000;
  figures.realTimeFrames = {frames, steps, byStepCount, drawn: after.drawn - before.drawn};
  check('each animation frame draws the game once', frames >= 5 && webglDraws === drawCalls && drawCalls > 0,
        `${frames} frames; ${webglDraws} WebGL draw calls, the game's frames account for ${drawCalls}`);
  // A frame later than a quarter of a second makes up only that much (the game slows instead of jumping).
  const owed = Math.min(clockSeconds, frames * 0.25);
  check('real time: game time keeps to the clock', Math.abs(gameSeconds - owed) < 0.1 * owed + 2 / 60,
        `${steps} steps (${gameSeconds.toFixed(2)} s) in ${clockSeconds.toFixed(2)} s over ${frames} frames`);
  // Where the page keeps up with a 60 Hz display, every frame takes one step (a stutter is a frame with
  // none followed by one with two); only a late frame may take more. A machine too slow for the
  // display's rate takes several steps a frame, evenly.
  if (frames / clockSeconds > 50 && frames / clockSeconds < 70) {
    check('at the display\'s rate every animation frame takes one step, and only a late one more',
          byStepCount[0] === 0 && byStepCount[2] + byStepCount[3] <= late + 1,
          `frames by steps taken (0, 1, 2, 3+): ${JSON.stringify(byStepCount)}; ${late} frames came late`);
  } else {
    console.log(`web test: note the page ran ${(frames / clockSeconds).toFixed(1)} animation frames a second here, not ` +
                `a 60 Hz display's rate, so the check that each takes one step is left out ` +
                `(frames by steps taken: ${JSON.stringify(byStepCount)})`);
  }

  // Left alone, the page draws as the desktop window does: once nothing has moved for five seconds, a
  // frame a second, while the game's steps go on. Frames that draw nothing leave the last one on the
  // screen: a screenshot taken while no frame drew still shows the scene.
  const pause = ms => new Promise(r => setTimeout(r, ms));
  await pause(6000);
  const stillFrom = await tally();
  await pause(4000);
  const stillTo = await tally();
  const still = {frames: stillTo.frames - stillFrom.frames, drawn: stillTo.drawn - stillFrom.drawn,
                 steps: stillTo.steps - stillFrom.steps, seconds: +((stillTo.ms - stillFrom.ms) / 1000).toFixed(2)};
  figures.stillPage = still;
  let stillShot = null;
  for (let attempt = 0; attempt < 5 && !stillShot; attempt++) {
    const a = await tally();
    const shot = await page.screenshot({type: 'png'});
    const b = await tally();
    if (b.drawn === a.drawn && b.frames > a.frames) stillShot = variety(decodePng(Buffer.from(shot)));
  }
  check('a still page draws a frame a second and keeps the last one on the screen',
        still.frames > 2 * still.drawn && still.drawn >= 2 && still.drawn <= Math.ceil(still.seconds) + 1 &&
          Math.abs(still.steps / 60 - still.seconds) < 0.15 * still.seconds && stillShot?.colours > 150,
        `${JSON.stringify(still)}; the screenshot between frames that drew nothing: ` +
          (stillShot ? `${stillShot.colours} colours` : 'none taken (every attempt saw a frame drawn)'));

  // The tool is the pointer: held down over the work (not a control), the page hides the pointer over
  // the canvas, and shows it again once released.
  const cursor = () => page.evaluate(() => getComputedStyle(document.getElementById('canvas')).cursor);
  const cursorBecomes = async (want, ms) => {
    for (const t0 = Date.now(); Date.now() - t0 < ms; await pause(50)) if (want(await cursor())) return true;
    return false;
  };
  const work = await toPage(1100, 170);  // the counter's right end, away from every control
  await page.mouse.move(work.x, work.y);
  await page.mouse.down();
  const hidden = await cursorBecomes(c => c === 'none', 5000);
  await page.mouse.up();
  const shown = await cursorBecomes(c => c !== 'none', 5000);
  check('the pointer is hidden over the canvas while the mouse is held on the work, and back after',
        hidden && shown, `hidden ${hidden}, shown again ${shown} (now '${await cursor()}')`);

  // A player's clicks in real time: the settings' gear, then their terms link, which opens in a new tab.
  const realClick = async spot => {
    const at = await toPage(spot.x, spot.y);
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await new Promise(r => setTimeout(r, 80));
    await page.mouse.up();
  };
  await realClick(settingsSpots.gear);
  await new Promise(r => setTimeout(r, 1200));
  const opened = browser.waitForTarget(t => t.url() === deploy.terms_url, {timeout: 10000}).catch(() => null);
  await realClick(settingsSpots.terms);
  const termsTab = await opened;
  check('in real time a click opens the settings, and their terms link opens in a new tab', termsTab !== null,
        'no tab opened the terms address');
  if (termsTab) {
    const termsPage = await termsTab.page();
    check('the terms tab cannot reach the game\'s page', await termsPage.evaluate('window.opener === null'));
    await termsPage.close();
  }
  await page.bringToFront();
  await realClick(settingsSpots.close);

  // The desktop offscreen build on the same machine, for the ratio.
  const release = desktopProgram('release');
  if (release) {
    // The same screen as the page's: the terms accepted, the tip put away, the customer waiting.
    const answers = await runDesktop(release, ['--offscreen', '--size', '1280x720'],
                                     [{cmd: 'press', path: 'UI/Terms/Card/Accept'}, {cmd: 'step', frames: 60},
                                      {cmd: 'press', path: tipButton}, {cmd: 'step', frames: 180},
                                      {cmd: 'step', frames: 120},
                                      {cmd: 'screenshot', out: path.join(outDir, 'desktop-1280x720.png')},
                                      {cmd: 'quit'}]);
    figures.desktopFrameMs = +((answers[4].ms + answers[5].ms) / 120).toFixed(2);
    figures.webToDesktopFrameTime = +(figures.webFrameMs / figures.desktopFrameMs).toFixed(2);
  }

  check('the console shows no errors', consoleErrors.length === 0, consoleErrors.slice(0, 10).join(' | '));

  // 5. A browser without WebGL 2 is told so, and nothing else happens.
  const plain = await puppeteer.launch({executablePath: chromium, headless: true, args: [...args, '--disable-webgl2'],
                                        protocolTimeout: 60000});
  try {
    const p = await plain.newPage();
    const errors = [];
    p.on('console', m => { if (m.type() === 'error') errors.push(m.text()); });
    p.on('pageerror', e => errors.push(e.message));
    await p.goto(origin + '/index.html', {waitUntil: 'load'});
    await p.waitForFunction('window.workshop && workshop.failed', {timeout: 30000});
    const text = await p.evaluate('document.getElementById("message").textContent');
    const loaded = await p.evaluate('typeof window.Module + "/" + document.scripts.length');
    check('without WebGL 2 the page says so and loads nothing more', /WebGL 2/.test(text) && loaded === 'undefined/1' &&
          errors.length === 0, `${text} (module ${loaded}; ${errors.join(' | ')})`);
  } finally {
    await plain.close();
  }
} catch (e) {
  check('the browser test ran to its end', false, e.stack || String(e));
  if (consoleErrors.length) console.log('web test: console errors: ' + consoleErrors.slice(0, 10).join(' | '));
  try {
    fs.writeFileSync(path.join(outDir, 'failure.png'), await page.screenshot({type: 'png'}));
    console.log(`web test: the page at the failure: ${path.join(outDir, 'failure.png')}`);
  } catch {}
} finally {
  await browser?.close().catch(() => {});
  server.close();
  fs.rmSync(profile, {recursive: true, force: true});
}
finish();
