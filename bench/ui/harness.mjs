// What the page benchmarks share: the interface files served as they are plus one benchmark page
// at "/__bench.html", Debian's Chromium, and the median of the runs.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const UI = join(fileURLToPath(new URL('../..', import.meta.url)), 'shared');
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css', '.json': 'application/json', '.svg': 'image/svg+xml', '.png': 'image/png' };
const CHROMIUM_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'];

/** Serves `shared/` (or another copy of it, `root`) and `benchPage`; resolves with { origin, close }. */
export async function servePages(benchPage, root = UI) {
  const server = createServer((request, response) => {
    const pathname = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    if (pathname === '/__bench.html') return response.writeHead(200, { 'content-type': 'text/html' }).end(benchPage);
    const path = normalize(join(root, pathname));
    if (!path.startsWith(root + sep)) return response.writeHead(403).end();
    // Pictures of the fixtures do not exist here: answer them empty so that no time goes to errors.
    if (pathname.startsWith('/app/uploads/')) return response.writeHead(204).end();
    readFile(path).then(
      (body) => response.writeHead(200, { 'content-type': TYPES[extname(path)] || 'application/octet-stream' }).end(body),
      () => response.writeHead(404).end(),
    );
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

export function launchChromium() {
  return chromium.launch({ executablePath: process.env.CHROMIUM_BIN || '/usr/bin/chromium', args: CHROMIUM_ARGS });
}

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/** The value after `--name` on the command line, or `fallback`. */
export const argNumber = (name, fallback) => Number(process.argv[process.argv.indexOf(`--${name}`) + 1]) || fallback;
