// node serve-page.js FILE [PORT [MAKER]]: serves the page FILE on 127.0.0.1
// (at / and at its own name) and, when given, the card maker's page MAKER
// beside it at its own name, nothing else, on PORT or, when that is taken,
// the next free one, and prints the addresses.
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const file = path.resolve(process.argv[2]);
const name = '/' + path.basename(file);
let port = Number(process.argv[3] || 8000);
const maker = process.argv[4] ? path.resolve(process.argv[4]) : null;
const makerName = maker ? '/' + path.basename(maker) : null;

const server = http.createServer((request, response) => {
  const wanted = new URL(request.url, 'http://127.0.0.1').pathname;
  const served = wanted === '/' || wanted === name ? file : maker && wanted === makerName ? maker : null;
  if (!served || (request.method !== 'GET' && request.method !== 'HEAD')) {
    response.writeHead(404, { 'Content-Type': 'text/plain' });
    response.end('Not found\n');
    return;
  }
  fs.readFile(served, (error, bytes) => {
    if (error) {
      response.writeHead(500, { 'Content-Type': 'text/plain' });
      response.end('The page cannot be read\n');
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-cache' });
    response.end(request.method === 'HEAD' ? undefined : bytes);
  });
});
server.on('error', (error) => {
  if (error.code === 'EADDRINUSE' && port < 65535) {
    port += 1;
    server.listen(port, '127.0.0.1');
    return;
  }
  console.error(`Cannot serve the page: ${error.message}`);
  process.exit(1);
});
server.on('listening', () => {
  console.log(`The card is at http://127.0.0.1:${port}${name} (Ctrl+C stops the server).`);
  if (maker) console.log(`The card maker is at http://127.0.0.1:${port}${makerName}`);
});
server.listen(port, '127.0.0.1');
