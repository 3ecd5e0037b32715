// The animation player of animated custom emojis (the dotLottie web component), loaded once per
// page on first need.
const LOTTIE_URL = new URL('../../../libs/dotlottie/dotlottie-player.mjs', import.meta.url).href;
let loading = null;

/** Loads the player when `root` holds an animated emoji and the player is not defined yet. */
export function ensureLottiePlayer(root) {
  const registry = globalThis.customElements;
  if (!registry || registry.get('dotlottie-player') || !root?.querySelector?.('dotlottie-player')) return;
  loading ??= import(LOTTIE_URL).catch((err) => console.warn('[Emoji] Reproductor de animaciones no disponible:', err?.message || err));
}
