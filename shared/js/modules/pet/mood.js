// The pet's current emotion: set with a duration after which it returns to idle
// (or to sleeping while the pet is asleep).
import { EMOTIONS } from './catalog.js';

export const createMood = () => ({ emotion: 'idle', until: Infinity });

// seconds = Infinity keeps the emotion until another one is set.
export function setEmotion(emotion, seconds, now) {
  if (!EMOTIONS.includes(emotion)) throw new Error(`unknown emotion: ${emotion}`);
  return { emotion, until: now + seconds * 1000 };
}

export function currentEmotion(mood, now, asleep) {
  if (now < mood.until) return mood.emotion;
  return asleep ? 'sleeping' : 'idle';
}
