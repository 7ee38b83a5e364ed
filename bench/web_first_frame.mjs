// Time from navigation to the first frame of the web page that shows the
// program's screen (grid, panel, menu: the whole first picture), in a
// headless Chromium on 127.0.0.1: RUNS loads from the network with the
// service worker bypassed, then RUNS loads served by the service worker
// that the first visit installed. Beside each load, in turn, the same
// browser loads a plain page from the same server that puts one 640 x 480
// frame into a canvas when it has loaded: the reference. Prints the median
// and the range of each, and each median over the plain page's.
//
//     node bench/web_first_frame.mjs [WEB_DIR] [RUNS]
//
// WEB_DIR defaults to build-web (made by `make web`); RUNS to 9. The page
// notes the moments itself: a script run before the page's own wraps the
// canvas's putImageData; its first call puts the whole first screen into the
// canvas ("drawn"), and the page's next frame shows it ("shown").
import { spawn } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = resolve(process.argv[2] || 'build-web');
const runs = Number(process.argv[3] || 9);
const here = dirname(fileURLToPath(import.meta.url));
const work = mkdtempSync(join(tmpdir(), 'curvana-first-frame-'));

// The page's folder served from a copy, with the plain page beside it.
const site = join(work, 'site');
cpSync(web, site, { recursive: true });
writeFileSync(join(site, 'plain.html'), `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Plain</title></head>
<body style="margin:0;background:#000">
<canvas id="screen" width="640" height="480"></canvas>
<script>
addEventListener('load', () => {
  const context = document.getElementById('screen').getContext('2d');
  const frame = context.createImageData(640, 480);
  for (let i = 0; i < frame.data.length; i += 4) {
    frame.data[i + 2] = ((i >> 2) % 640) < 320 ? 170 : 0;
    frame.data[i + 3] = 255;
  }
  context.putImageData(frame, 0, 0);
});
</script>
</body></html>
`);

const noteFirstFrame = `(() => {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    if (window.drawnMs === undefined && this.canvas.id === 'screen') {
      window.drawnMs = performance.now();
      requestAnimationFrame(() => { window.shownMs = performance.now(); });
    }
  };
})();`;

function startServer() {
  const server = spawn('node', [join(here, '..', 'scripts', 'serve-web.mjs'), site, '0']);
  return new Promise((done, fail) => {
    server.stdout.on('data', (d) => {
      const m = /http:\/\/127\.0\.0\.1:\d+\//.exec(String(d));
      if (m) done({ server, url: m[0] });
    });
    server.on('exit', () => fail(new Error('the server did not start')));
  });
}

// A DevTools client over Chromium's debugging pipe (descriptors 3 and 4).
function startBrowser() {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--remote-debugging-pipe', `--user-data-dir=${join(work, 'profile')}`, 'about:blank'];
  if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
  const browser = spawn('chromium', args, {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'],
    detached: true, // a process group of its own, ended as a whole
  });
  const pending = new Map();
  let nextId = 1;
  let buffered = '';
  browser.stdio[4].on('data', (d) => {
    buffered += String(d);
    let end;
    while ((end = buffered.indexOf('\0')) >= 0) {
      const msg = JSON.parse(buffered.slice(0, end));
      buffered = buffered.slice(end + 1);
      if (msg.id && pending.has(msg.id)) {
        pending.get(msg.id)(msg);
        pending.delete(msg.id);
      }
    }
  });
  const send = (method, params = {}, sessionId) =>
    new Promise((done, fail) => {
      const id = nextId++;
      pending.set(id, (msg) => (msg.error ? fail(new Error(method + ': ' + msg.error.message)) : done(msg.result)));
      browser.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + '\0');
    });
  return { browser, send };
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function evaluate(send, session, expression) {
  const r = await send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true }, session);
  return r.result.value;
}

async function firstFrame(send, session, url) {
  await send('Page.navigate', { url }, session);
  for (let i = 0; i < 1000; i++) {
    const ms = await evaluate(send, session, '[window.drawnMs, window.shownMs]');
    if (typeof ms[1] === 'number') return ms;
    await sleep(10);
  }
  throw new Error('no first frame');
}

function median(loads, which) {
  const sorted = loads.map((l) => l[which]).sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function summary(loads) {
  const one = (which) => {
    const sorted = loads.map((l) => l[which]).sort((a, b) => a - b);
    const median = sorted[Math.floor(sorted.length / 2)];
    return `${median.toFixed(0)} ms (${sorted[0].toFixed(0)}-${sorted.at(-1).toFixed(0)})`;
  };
  return `drawn ${one(0)}, shown ${one(1)}, medians of ${loads.length} loads`;
}

const { server, url } = await startServer();
const { browser, send } = startBrowser();
try {
  const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
  const { sessionId: session } = await send('Target.attachToTarget', { targetId, flatten: true });
  await send('Page.enable', {}, session);
  await send('Network.enable', {}, session);
  await send('Page.addScriptToEvaluateOnNewDocument', { source: noteFirstFrame }, session);

  const bypass = (on) => send('Network.setBypassServiceWorker', { bypass: on }, session);
  const plainUrl = url + 'plain.html';
  await bypass(true);
  const network = [], plainBeside = [];
  for (let i = 0; i < runs; i++) {
    plainBeside.push(await firstFrame(send, session, plainUrl));
    network.push(await firstFrame(send, session, url));
  }

  await bypass(false);
  await firstFrame(send, session, url);
  await evaluate(send, session, 'navigator.serviceWorker.ready.then(() => true)');
  const kept = [], plainBesideKept = [];
  for (let i = 0; i < runs; i++) {
    await bypass(true);
    plainBesideKept.push(await firstFrame(send, session, plainUrl));
    await bypass(false);
    kept.push(await firstFrame(send, session, url));
    if (!(await evaluate(send, session, 'navigator.serviceWorker.controller !== null'))) {
      throw new Error('the service worker did not serve the page');
    }
  }
  const ratio = (page, plain) => (median(page, 1) / median(plain, 1)).toFixed(2);
  console.log(`load: ${loadavg().map((l) => l.toFixed(2)).join(' ')} on ${cpus().length} cores`);
  console.log(`plain one-frame page, beside the loads from the network: ${summary(plainBeside)}`);
  console.log(`navigation to the first frame, from the network: ${summary(network)}`);
  console.log(`plain one-frame page, beside the loads by the service worker: ${summary(plainBesideKept)}`);
  console.log(`navigation to the first frame, served by the service worker: ${summary(kept)}`);
  console.log(`shown over the plain page's: ${ratio(network, plainBeside)} from the network, ` +
    `${ratio(kept, plainBesideKept)} by the service worker`);
} finally {
  try {
    await Promise.race([send('Browser.close'), sleep(3000)]);
  } catch {}
  if (browser.exitCode === null) {
    const ended = new Promise((done) => browser.on('exit', done));
    try {
      process.kill(-browser.pid, 'SIGKILL');
    } catch {}
    await ended;
  }
  server.kill();
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
}
