// Conversion of background videos the web view cannot decode: the first 2 seconds, 320 px wide,
// H.264 without sound, with the ffmpeg engine shipped in the interface's libs folder.
const LIB_DIR = new URL('../../../libs/ffmpeg/', import.meta.url).href;
let loading = null;

function loadScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = resolve;
    script.onerror = () => reject(new Error(`no se pudo cargar ${src}`));
    document.head.append(script);
  });
}

async function engine() {
  if (!loading) {
    loading = (async () => {
      if (!globalThis.FFmpeg) await loadScript(`${LIB_DIR}ffmpeg.min.js`);
      const ffmpeg = globalThis.FFmpeg.createFFmpeg({ corePath: `${LIB_DIR}ffmpeg-core.js`, log: false });
      await ffmpeg.load();
      return ffmpeg;
    })();
    loading.catch(() => { loading = null; });
  }
  return loading;
}

/** The ffmpeg arguments of the conversion from `input` to `output`. */
export const CONVERT_ARGS = (input, output) => [
  '-i', input, '-t', '2', '-vf', 'scale=320:-2', '-c:v', 'libx264', '-preset', 'ultrafast', '-an', output,
];

/** Loads the engine (rejects when it cannot), then converts `file`; resolves with an MP4 blob. */
export async function convertVideo(file, { onEngineReady } = {}) {
  const ffmpeg = await engine();
  onEngineReady?.();
  const input = `in-${Date.now()}`;
  const output = `${input}.mp4`;
  ffmpeg.FS('writeFile', input, new Uint8Array(await file.arrayBuffer()));
  try {
    await ffmpeg.run(...CONVERT_ARGS(input, output));
    const data = ffmpeg.FS('readFile', output);
    return new Blob([data.buffer], { type: 'video/mp4' });
  } finally {
    for (const name of [input, output]) {
      try { ffmpeg.FS('unlink', name); } catch { /* not written */ }
    }
  }
}
