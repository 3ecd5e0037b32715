// Synthesised sounds and the ambient music. Every tone fades exponentially to 0.001 over its
// duration. A web view that refuses audio simply stays silent.

const tones = (freqs, type, duration, gap, volume) =>
  freqs.map((freq, i) => ({ freq, type, duration, delay: i * gap, volume }));

export const SOUNDS = {
  click: tones([600], 'square', 0.05, 0, 0.1),
  happy: tones([500, 600, 700, 800], 'sine', 0.1, 0.06, 0.12),
  eat: tones([300, 400, 350], 'triangle', 0.12, 0.08, 0.15),
  splash: [
    { freq: 200, type: 'sawtooth', duration: 0.3, delay: 0, volume: 0.08 },
    { freq: 300, type: 'sine', duration: 0.2, delay: 0.1, volume: 0.06 },
  ],
  sleep: tones([150], 'sine', 0.5, 0, 0.06),
  coin: tones([800, 1000, 1200], 'triangle', 0.1, 0.05, 0.12),
  ouch: [
    { freq: 200, type: 'sawtooth', duration: 0.15, delay: 0, volume: 0.2 },
    { freq: 180, type: 'sawtooth', duration: 0.1, delay: 0.1, volume: 0.15 },
  ],
  jump: tones([500], 'sine', 0.1, 0, 0.1),
};

export const MUSIC_NOTES = [261, 293, 329, 349, 392, 440, 493];
const MUSIC_VOLUME = 0.04;

export function createSoundBoard({ random = Math.random } = {}) {
  let context = null;
  let musicOn = false;
  let musicPaused = false;
  let musicTimer = null;

  // Browsers refuse audio before the user's first gesture: stay silent until then.
  const mayPlay = () => !globalThis.navigator?.userActivation || globalThis.navigator.userActivation.hasBeenActive;

  function audio() {
    if (!context && !mayPlay()) return null;
    try {
      const AudioContextClass = globalThis.AudioContext || globalThis.webkitAudioContext;
      if (!context && AudioContextClass) context = new AudioContextClass();
      if (context?.state === 'suspended') context.resume().catch(() => {});
      return context;
    } catch {
      return null;
    }
  }

  function tone({ freq, type = 'sine', duration = 0.1, delay = 0, volume = 0.1 }) {
    const ctx = audio();
    if (!ctx) return;
    try {
      const start = ctx.currentTime + delay;
      const osc = ctx.createOscillator();
      const gain = ctx.createGain();
      osc.type = type;
      osc.frequency.setValueAtTime(freq, start);
      gain.gain.setValueAtTime(volume, start);
      gain.gain.exponentialRampToValueAtTime(0.001, start + duration);
      osc.connect(gain).connect(ctx.destination);
      osc.start(start);
      osc.stop(start + duration);
    } catch {
      // the web view refused this sound
    }
  }

  function play(name) {
    const sound = SOUNDS[name];
    if (!sound) throw new Error(`unknown sound: ${name}`);
    for (const part of sound) tone(part);
  }

  function note() {
    const ctx = audio();
    if (!ctx) return;
    try {
      const start = ctx.currentTime;
      const osc = ctx.createOscillator();
      const gain = ctx.createGain();
      osc.type = 'sine';
      osc.frequency.setValueAtTime(MUSIC_NOTES[Math.floor(random() * MUSIC_NOTES.length)], start);
      gain.gain.setValueAtTime(0, start);
      gain.gain.linearRampToValueAtTime(MUSIC_VOLUME, start + 0.3);
      gain.gain.linearRampToValueAtTime(0, start + 1.5);
      osc.connect(gain).connect(ctx.destination);
      osc.start(start);
      osc.stop(start + 2);
    } catch {
      // the web view refused the note
    }
  }

  function scheduleNote() {
    clearTimeout(musicTimer);
    if (!musicOn || musicPaused) return;
    musicTimer = setTimeout(() => {
      note();
      scheduleNote();
    }, 1500 + random() * 2000);
  }

  return {
    play,
    tone,
    startMusic() {
      if (musicOn) return;
      musicOn = true;
      note();
      scheduleNote();
    },
    // While the page is hidden no notes are scheduled.
    setPaused(paused) {
      musicPaused = paused;
      if (paused) clearTimeout(musicTimer);
      else scheduleNote();
    },
    get musicOn() {
      return musicOn;
    },
  };
}
