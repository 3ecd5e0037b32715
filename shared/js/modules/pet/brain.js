// Ravuzo's answers to what the user says. Answers are text keys of the "pet" namespace; the list
// `brain_alternatives` is answered by position (`index`).
import { LOW_NEED } from './catalog.js';

const HISTORY_SIZE = 3;

// Checked in order after the repeat and hunger answers; words match anywhere in the text.
const TOPICS = [
  { key: 'brain_games', emotion: 'happy', pattern: /videojuego|jugar|consola|juegos|video ?games?|games?|play/ },
  { key: 'brain_sad', emotion: 'love', pattern: /triste|llorar|deprimido|estoy mal|mal|sad|crying|depressed/ },
  { key: 'brain_hello', emotion: 'happy', pattern: /hola|buenas|hey|qué tal|hello|hi there|what['’]?s up/ },
];

export const ALTERNATIVE_EMOTIONS = ['idle', 'happy', 'idle', 'surprised'];

export class RavuzoBrain {
  constructor() {
    this.history = [];
  }

  // { key, emotion } or, for a free answer, { key: 'brain_alternatives', index, emotion }.
  reply(text, { hunger }, random) {
    const input = String(text).toLowerCase().trim();
    const previous = this.history[this.history.length - 1];
    this.history = [...this.history, input].slice(-HISTORY_SIZE);

    if (previous !== undefined && input === previous) return { key: 'brain_repeat', emotion: 'surprised' };
    if (hunger < LOW_NEED) return { key: 'brain_hungry', emotion: 'sad' };
    const topic = TOPICS.find(({ pattern }) => pattern.test(input));
    if (topic) return { key: topic.key, emotion: topic.emotion };
    const index = Math.min(ALTERNATIVE_EMOTIONS.length - 1, Math.floor(random() * ALTERNATIVE_EMOTIONS.length));
    return { key: 'brain_alternatives', index, emotion: ALTERNATIVE_EMOTIONS[index] };
  }
}
