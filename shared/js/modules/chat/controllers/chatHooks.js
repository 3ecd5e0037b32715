// Named places where the conversation's later features plug in: read receipts, typing, reactions,
// the context menu and gestures, the pickers, the voice recorder, calls, watch-together, the
// role-play layer, mini-apps and the match bar. A feature module registers its starter here; the
// controller and the page start whatever is registered, in their fixed order, with one
// dependency object, and the chat works without the ones that are not registered yet.

export const FEATURE_NAMES = [
  'readReceipts', 'typing', 'reactions', 'contextMenu', 'interactions', // controller modules
  'pickers', 'mentionSelector', 'voiceRecorder', 'calls', 'watchTogether', 'rolePlay', 'miniApps', 'match', // page features
];

const starters = new Map();

/** Registers the starter of a feature: `start(deps)` returns the feature's API (or nothing). */
export function registerChatFeature(name, start) {
  if (!FEATURE_NAMES.includes(name)) throw new Error(`Función de chat desconocida: ${name}`);
  starters.set(name, start);
}

/** Starts a registered feature; null when none is registered or it fails (logged). */
export function startChatFeature(name, deps) {
  const start = starters.get(name);
  if (!start) return null;
  try {
    return start(deps) ?? null;
  } catch (err) {
    console.error(`❌ [Chat] Error iniciando ${name}:`, err);
    return null;
  }
}
