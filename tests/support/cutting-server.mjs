// A static server for the page's tests that can cut one file: it serves a
// folder on 127.0.0.1 with the file's whole length in Content-Length and
// nothing kept by the browser's cache, and for the file named CUT sends
// half of the body and then drops the connection. The first line printed
// names the address.
//   node tests/support/cutting-server.mjs FOLDER PORT [CUT]
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { join, normalize } from 'node:path';

const [root, portText, cut] = process.argv.slice(2);
const types = {
  html: 'text/html; charset=utf-8',
  js: 'text/javascript; charset=utf-8',
  json: 'application/json',
  wasm: 'application/wasm',
  png: 'image/png',
  webmanifest: 'application/manifest+json',
};

const server = createServer(async (req, res) => {
  let name = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname).slice(1);
  name = name === '' ? 'index.html' : normalize(name);
  let body;
  try {
    if (name.startsWith('..')) {
      throw new Error('outside');
    }
    body = await readFile(join(root, name));
  } catch {
    res.writeHead(404, { 'Cache-Control': 'no-store' }).end();
    return;
  }
  const type = types[name.split('.').pop()] || 'application/octet-stream';
  res.writeHead(200, {
    'Content-Type': type,
    'Content-Length': body.length,
    'Cache-Control': 'no-store',
  });
  if (name === cut) {
    res.write(body.subarray(0, body.length >> 1), () => res.socket.destroy());
    return;
  }
  res.end(body);
});
server.listen(Number(portText), '127.0.0.1', () => {
  console.log(`http://127.0.0.1:${server.address().port}/`);
});
process.on('SIGTERM', () => process.exit(0));
