// Server feature folders may use each other one way only: a feature that needs one listed after it
// in the table reaches it through a hook it owns (server/src/features/hooks.hpp), never by
// including it. This scans every `#include "features/<folder>/..."` and fails on any circle.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const FEATURES = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../server/src/features');

function sourcesOf(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const full = path.join(dir, e.name);
    if (e.isDirectory()) return sourcesOf(full);
    return /\.(cpp|hpp)$/.test(e.name) ? [full] : [];
  });
}

/** Folder -> the other folders it includes (with one including file each, for the message). */
export function includeGraph(root = FEATURES) {
  const graph = new Map();
  for (const folder of readdirSync(root, { withFileTypes: true }).filter((e) => e.isDirectory()).map((e) => e.name)) {
    const uses = new Map();
    for (const file of sourcesOf(path.join(root, folder))) {
      for (const [, other] of readFileSync(file, 'utf8').matchAll(/^\s*#\s*include\s+"features\/([^/"]+)\//gm)) {
        if (other !== folder && !uses.has(other)) uses.set(other, path.relative(root, file));
      }
    }
    graph.set(folder, uses);
  }
  return graph;
}

/** The first circle found, as a list of folders that ends where it starts, or null. */
export function findCircle(graph) {
  const state = new Map();  // folder -> 'open' while on the path, 'done' after
  const pathNow = [];
  const visit = (folder) => {
    state.set(folder, 'open');
    pathNow.push(folder);
    for (const next of graph.get(folder)?.keys() ?? []) {
      if (state.get(next) === 'open') return [...pathNow.slice(pathNow.indexOf(next)), next];
      if (!state.has(next)) {
        const found = visit(next);
        if (found) return found;
      }
    }
    pathNow.pop();
    state.set(folder, 'done');
    return null;
  };
  for (const folder of graph.keys()) {
    if (!state.has(folder)) {
      const found = visit(folder);
      if (found) return found;
    }
  }
  return null;
}

test('the circle finder sees direct and longer circles and accepts one-way use', () => {
  const g = (edges) => new Map(Object.entries(edges).map(([k, v]) => [k, new Map(v.map((x) => [x, '']))]));
  assert.equal(findCircle(g({ a: ['b'], b: ['c'], c: [] })), null);
  assert.deepEqual(findCircle(g({ a: ['b'], b: ['a'] })), ['a', 'b', 'a']);
  assert.deepEqual(findCircle(g({ a: ['b'], b: ['c'], c: ['a'] })), ['a', 'b', 'c', 'a']);
});

test('no two server feature folders include each other, directly or around a circle', () => {
  const graph = includeGraph();
  assert.ok(graph.size > 5, 'feature folders found');
  const circle = findCircle(graph);
  const detail = circle?.slice(0, -1).map((f, i) => `${f} -> ${circle[i + 1]} (${graph.get(f).get(circle[i + 1])})`);
  assert.equal(circle, null, `include circle between feature folders:\n  ${detail?.join('\n  ')}`);
});
