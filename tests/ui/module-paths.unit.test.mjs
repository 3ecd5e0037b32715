// Every relative path a module of the interface names (static and dynamic imports, addresses built
// from import.meta.url) leads to a file that exists, so a moved module cannot leave one dangling.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, readdir, access } from 'node:fs/promises';
import { join, dirname, relative } from 'node:path';
import { SHARED_DIR } from './helpers/dom.mjs';

const JS_DIR = join(SHARED_DIR, 'js');
const PATTERNS = [
  /\bfrom\s*['"](\.{1,2}\/[^'"]+)['"]/g,
  /\bimport\s*\(\s*['"](\.{1,2}\/[^'"]+)['"]\s*\)/g,
  /new URL\(\s*['"](\.{1,2}\/[^'"]+)['"]\s*,\s*import\.meta\.url\s*\)/g,
];

async function modules(dir) {
  const entries = await readdir(dir, { withFileTypes: true });
  const nested = await Promise.all(entries.map((e) => (e.isDirectory() ? modules(join(dir, e.name)) : [join(dir, e.name)])));
  return nested.flat().filter((file) => file.endsWith('.js'));
}

test('relative module paths of shared/js lead to files', async () => {
  const missing = [];
  for (const file of await modules(JS_DIR)) {
    const text = await readFile(file, 'utf8');
    for (const pattern of PATTERNS) {
      for (const [, spec] of text.matchAll(pattern)) {
        const target = join(dirname(file), spec);
        if (!(await access(target).then(() => true, () => false))) missing.push(`${relative(SHARED_DIR, file)} → ${spec}`);
      }
    }
  }
  assert.deepEqual(missing, []);
});
