// A plain static server for the web page: serves one folder on 127.0.0.1,
// read-only, with the content types the page needs. Port 0 picks a free
// port; the first line printed names the address. Only regular files whose
// real path lies inside the folder are served, streamed rather than read
// whole; anything else is 404. Text, the program and its data go compressed
// (brotli or gzip) to a client that accepts it: files up to a few MiB are
// compressed once and kept while they do not change, larger ones compressed
// as they stream.
//   node scripts/serve-web.mjs FOLDER [PORT]
import { createServer } from 'node:http';
import { constants } from 'node:fs';
import { open, realpath } from 'node:fs/promises';
import { extname, join, sep } from 'node:path';
import { promisify } from 'node:util';
import zlib from 'node:zlib';

// The content type of each file extension served; others are sent as bytes.
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.css': 'text/css; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};

// The types worth compressing: everything but the pictures.
const compressible = new Set(['.html', '.js', '.mjs', '.wasm', '.data', '.css', '.webmanifest']);

// The encoding to send a file in: brotli or gzip when the client accepts
// it (a q of 0 refuses), else null.
function encodingFor(req, file) {
  if (!compressible.has(extname(file))) {
    return null;
  }
  const accepted = new Map();
  for (const part of String(req.headers['accept-encoding'] || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => /^\s*q=([0-9.]+)\s*$/.exec(p)).find(Boolean);
    accepted.set(name, q ? Number(q[1]) : 1);
  }
  const takes = (name) => (accepted.get(name) ?? (accepted.get('*') || 0)) > 0;
  return takes('br') ? 'br' : takes('gzip') ? 'gzip' : null;
}

const brotliOptions = { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 6 } };
const compressWhole = {
  br: promisify(zlib.brotliCompress),
  gzip: promisify(zlib.gzip),
};
const compressStream = {
  br: () => zlib.createBrotliCompress(brotliOptions),
  gzip: () => zlib.createGzip(),
};

// Compressed copies of the smaller files, each with the size and time of
// the file it was made from; a changed file is compressed again.
const keptLimit = 8 << 20;
const kept = new Map();

async function compressedCopy(file, opened, encoding) {
  const info = await opened.handle.stat();
  const key = `${encoding}:${file}`;
  const known = kept.get(key);
  if (known && known.size === info.size && known.mtimeMs === info.mtimeMs) {
    return known.bytes;
  }
  const whole = await opened.handle.readFile();
  const bytes = await (encoding === 'br'
    ? compressWhole.br(whole, brotliOptions)
    : compressWhole.gzip(whole));
  kept.set(key, { size: info.size, mtimeMs: info.mtimeMs, bytes });
  return bytes;
}

// Ends the server before it serves: one line on standard error, status 2.
function refuse(message) {
  console.error(`serve-web: ${message}`);
  process.exit(2);
}

const portText = process.argv[3] || '8000';
const port = /^[0-9]{1,5}$/.test(portText) ? Number(portText) : -1;
if (port < 0 || port > 65535) {
  refuse(`bad port '${portText}' (want a number from 0 to 65535)`);
}
let root;
try {
  root = await realpath(process.argv[2] || 'build-web');
} catch (e) {
  refuse(`cannot serve ${process.argv[2] || 'build-web'}: ${e.code || e.message}`);
}

// The real path of the file a request names, or null when it names none
// inside the folder (a link out of it included).
async function fileOf(url) {
  try {
    const path = decodeURIComponent(new URL(url, 'http://127.0.0.1').pathname);
    const file = await realpath(join(root, path.endsWith('/') ? path + 'index.html' : path));
    return file.startsWith(root + sep) ? file : null;
  } catch {
    return null;
  }
}

// Opens a regular file without waiting on it: a FIFO or a device opens at
// once and is refused by what it is. The handle and its size, or null.
async function openRegular(file) {
  let handle;
  try {
    handle = await open(file, constants.O_RDONLY | constants.O_NONBLOCK | constants.O_NOFOLLOW);
    const info = await handle.stat();
    if (info.isFile()) {
      return { handle, size: info.size };
    }
  } catch {
    // Refused as not found below.
  }
  await handle?.close();
  return null;
}

function notFound(res) {
  res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
}

// Sends the file a GET or HEAD names, or 404.
async function serve(req, res) {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    res.writeHead(405).end();
    return;
  }
  const file = await fileOf(req.url);
  const opened = file && (await openRegular(file));
  if (!opened) {
    notFound(res);
    return;
  }
  const headers = {
    'Content-Type': types[extname(file)] || 'application/octet-stream',
    'Cache-Control': 'no-cache',
  };
  if (compressible.has(extname(file))) {
    headers['Vary'] = 'Accept-Encoding';
  }
  const encoding = opened.size > 0 ? encodingFor(req, file) : null;
  if (encoding && opened.size <= keptLimit) {
    const bytes = await compressedCopy(file, opened, encoding);
    await opened.handle.close();
    res.writeHead(200, { ...headers, 'Content-Encoding': encoding, 'Content-Length': bytes.length });
    res.end(req.method === 'HEAD' ? undefined : bytes);
    return;
  }
  if (encoding) {
    headers['Content-Encoding'] = encoding; // sent in chunks, its length unknown
  } else {
    headers['Content-Length'] = opened.size;
  }
  res.writeHead(200, headers);
  if (req.method === 'HEAD' || opened.size === 0) {
    await opened.handle.close();
    res.end();
    return;
  }
  // Streamed, so a large file costs a buffer per response; a client that
  // goes away ends the stream, which closes the file.
  const stream = opened.handle.createReadStream({ start: 0, end: opened.size - 1 });
  stream.on('error', () => res.destroy());
  res.on('close', () => stream.destroy());
  if (encoding) {
    const squeeze = compressStream[encoding]();
    squeeze.on('error', () => res.destroy());
    res.on('close', () => squeeze.destroy());
    stream.pipe(squeeze).pipe(res);
  } else {
    stream.pipe(res);
  }
}

const server = createServer((req, res) => {
  serve(req, res).catch(() => res.destroy());
});

server.on('error', (e) => {
  refuse(`cannot listen on 127.0.0.1:${port}: ${e.code === 'EADDRINUSE' ? 'the port is in use' : e.code || e.message}`);
});
server.listen(port, '127.0.0.1', () => {
  console.log(`Serving ${root} on http://127.0.0.1:${server.address().port}/`);
});
