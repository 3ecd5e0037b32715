// Browser implementation of the platform facade: plain web APIs, no native host.
import { showToast } from '../modules/ui/toast.js';

const noop = () => {};
const win = () => (typeof window === 'undefined' ? undefined : window);

function storageOp(fn, fallback) {
  try {
    return fn(win().localStorage);
  } catch {
    return fallback;
  }
}

const app = {
  async getInfo() {
    return { name: 'Zephyrnest', version: '1.0.0', platform: 'web' };
  },
  async openUrl(url) {
    win()?.open(url, '_blank', 'noopener,noreferrer');
  },
  async exit() {
    console.warn('[Platform.app] exit() no está disponible en web');
  },
  onBackButton() {
    return noop;
  },
};

const device = {
  async getInfo() {
    const nav = win()?.navigator || {};
    return {
      platform: 'web',
      os: nav.platform || 'unknown',
      userAgent: nav.userAgent,
      language: nav.language,
      online: nav.onLine,
    };
  },
  isOnline() {
    return win()?.navigator?.onLine ?? true;
  },
};

const storage = {
  async get(key) {
    return storageOp((s) => s.getItem(key), null);
  },
  async set(key, value) {
    return storageOp((s) => (s.setItem(key, value), true), false);
  },
  async remove(key) {
    return storageOp((s) => (s.removeItem(key), true), false);
  },
  async clear() {
    return storageOp((s) => (s.clear(), true), false);
  },
};

const notifications = {
  async requestPermission() {
    const N = win()?.Notification;
    if (!N) return { granted: false };
    try {
      return { granted: (await N.requestPermission()) === 'granted' };
    } catch {
      return { granted: false };
    }
  },
  async send({ title, body, icon } = {}) {
    const N = win()?.Notification;
    if (N && N.permission === 'granted') new N(title, { body, icon });
  },
  async registerPush() {
    return { supported: false };
  },
};

async function copyText(text) {
  const clipboard = win()?.navigator?.clipboard;
  if (!clipboard?.writeText) return false;
  try {
    await clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

const share = {
  // `dialogTitle` only names the mobile shell's share sheet; the browser has none to name.
  async share({ title, text, url } = {}) {
    const nav = win()?.navigator;
    if (nav?.share) {
      try {
        await nav.share({ title, text, url });
        return { shared: true };
      } catch (error) {
        return { shared: false, error: error?.message || String(error) };
      }
    }
    return (await copyText(url || text || '')) ? { shared: true, method: 'clipboard' } : { shared: false };
  },
};

const files = {
  async save({ filename, content, mimeType = 'text/plain' } = {}) {
    const doc = win().document;
    const blob = content instanceof Blob ? content : new Blob([content ?? ''], { type: mimeType });
    const href = URL.createObjectURL(blob);
    const a = doc.createElement('a');
    a.href = href;
    a.download = filename;
    a.style.display = 'none';
    doc.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(href), 1000);
    return { saved: true };
  },
  async read() {
    throw new Error('files.read() no soportado en web');
  },
};

function readAsDataUrl(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(file);
  });
}

const camera = {
  takePhoto() {
    return new Promise((resolve) => {
      const input = win().document.createElement('input');
      input.type = 'file';
      input.accept = 'image/*';
      input.setAttribute('capture', 'environment');
      input.addEventListener('change', async () => {
        const file = input.files?.[0];
        if (!file) return resolve(null);
        try {
          resolve({ dataUrl: await readAsDataUrl(file), format: 'jpeg' });
        } catch {
          resolve(null);
        }
      });
      input.addEventListener('cancel', () => resolve(null));
      input.click();
    });
  },
};

const microphone = {
  async requestPermission() {
    try {
      const stream = await win().navigator.mediaDevices.getUserMedia({ audio: true });
      stream.getTracks().forEach((track) => track.stop());
      return { granted: true };
    } catch {
      return { granted: false };
    }
  },
};

const toast = {
  async show({ text, duration = 2000 } = {}) {
    const doc = win()?.document;
    if (!doc?.body) return;
    showToast(text ?? '', 'info', { kind: 'plain', duration, doc });
  },
};

const statusBar = {
  async setStyle() {},
  async setBackgroundColor() {},
  async hide() {},
  async show() {},
};

const gameDetector = {
  isSupported: false,
  async getCurrentGame() {
    return null;
  },
  async start() {
    return { started: false, reason: 'not_supported_on_web' };
  },
  async stop() {},
  onChange() {
    return noop;
  },
};

function pickRecorderType() {
  const MR = win()?.MediaRecorder;
  const preferred = ['audio/webm;codecs=opus', 'audio/webm'];
  return preferred.find((type) => MR?.isTypeSupported?.(type)) || '';
}

const voiceRecorder = {
  async start() {
    const stream = await win().navigator.mediaDevices.getUserMedia({ audio: true });
    const mimeType = pickRecorderType();
    const recorder = new (win().MediaRecorder)(stream, mimeType ? { mimeType } : undefined);
    const chunks = [];
    recorder.ondataavailable = (e) => {
      if (e.data && e.data.size) chunks.push(e.data);
    };
    recorder.start();
    return {
      stop: () =>
        new Promise((resolve) => {
          recorder.onstop = () => {
            stream.getTracks().forEach((track) => track.stop());
            resolve({ blob: new Blob(chunks, { type: 'audio/webm' }), format: 'webm' });
          };
          recorder.stop();
        }),
    };
  },
};

const auth = {
  async signInWithGoogle() {
    throw new Error('Google Sign-In no soportado en web sin configuración OAuth');
  },
  async signOut() {},
};

const ads = {
  isSupported: false,
  async showBanner() {},
  async showInterstitial() {},
  async hideBanner() {},
  async showRewarded() {
    return { rewarded: false };
  },
};

const screenCapture = {
  isSupported: false,
  async start() {
    return { started: false };
  },
  async stop() {},
};

const overlay = {
  isSupported: false,
  async show() {},
  async hide() {},
};

// The call media engine is installed by the calls feature; until then calls are unsupported.
const calls = {
  isSupported: false,
  isNative: false,
  async requestPermissions() {
    return { granted: false };
  },
  async joinCall() {
    throw new Error('calls.joinCall() no disponible todavía');
  },
  async leaveCall() {},
  async toggleMic() {},
  async toggleCamera() {},
  async toggleScreenShare() {},
};

const videoPlayer = {
  isSupported: false,
  async open() {
    throw new Error('videoPlayer.open no soportado en web — usar iframe');
  },
  async close() {},
  async play() {},
  async pause() {},
  async seek() {},
  async getCurrentTime() {
    return 0;
  },
  async getDuration() {
    return 0;
  },
  async isPlaying() {
    return false;
  },
  on() {
    return noop;
  },
};

export const webImpl = {
  app,
  device,
  storage,
  notifications,
  share,
  files,
  camera,
  microphone,
  toast,
  statusBar,
  gameDetector,
  voiceRecorder,
  auth,
  ads,
  screenCapture,
  overlay,
  calls,
  videoPlayer,
};
