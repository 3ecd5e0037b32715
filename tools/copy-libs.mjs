// Copies the browser builds of the page libraries from node_modules into shared/libs/.
// The pages load every library from there; nothing is fetched from a public address at run time.
import { cpSync, mkdirSync, readdirSync, rmSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const nm = join(root, 'node_modules');
const libs = join(root, 'shared', 'libs');

// [package folder, files or directories inside it, target folder below shared/libs]
const COPIES = [
  ['socket.io-client/dist', ['socket.io.esm.min.js', 'socket.io.min.js'], 'socket.io'],
  ['livekit-client/dist', ['livekit-client.esm.mjs', 'livekit-client.e2ee.worker.mjs'], 'livekit'],
  ['recordrtc', ['RecordRTC.min.js'], 'recordrtc'],
  ['three/build', ['three.module.min.js'], 'three'],
  ['plyr/dist', ['plyr.min.mjs', 'plyr.css', 'plyr.svg'], 'plyr'],
  ['cropperjs/dist', ['cropper.esm.js', 'cropper.min.css'], 'cropperjs'],
  ['@ffmpeg/ffmpeg/dist', ['ffmpeg.min.js'], 'ffmpeg'],
  ['@ffmpeg/core/dist', ['ffmpeg-core.js', 'ffmpeg-core.wasm', 'ffmpeg-core.worker.js'], 'ffmpeg'],
  ['@dotlottie/player-component/dist', (dir) => readdirSync(dir).filter((f) => f.endsWith('.mjs')), 'dotlottie'],
  ['sortablejs/modular', ['sortable.esm.js'], 'sortablejs'],
  ['quill/dist', ['quill.js', 'quill.snow.css'], 'quill'],
  ['unicode-emoji-json', ['data-by-group.json'], 'unicode-emoji-json'],
];

if (!existsSync(nm)) {
  console.error('node_modules is missing: run npm ci first');
  process.exit(1);
}
rmSync(libs, { recursive: true, force: true });
for (const [from, files, to] of COPIES) {
  const src = join(nm, from);
  const dst = join(libs, to);
  mkdirSync(dst, { recursive: true });
  for (const f of typeof files === 'function' ? files(src) : files) cpSync(join(src, f), join(dst, f));
}
console.log(`page libraries copied to ${libs}`);
