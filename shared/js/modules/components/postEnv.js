// What the post card's actions reach outside the page's markup: the platform facade and the
// page's address. Pages use the real ones; tests put stand-ins here with setPostEnv.
let env = {};

/** Replaces parts of the environment (`platform`, `location`, `isMobileShell`, `now`). */
export function setPostEnv(parts) {
  env = { ...env, ...parts };
}

export async function platform() {
  if (env.platform) return env.platform;
  const { Platform } = await import('../../platform/index.js');
  return Platform;
}

export const pageLocation = () => env.location || globalThis.location;
export const now = () => (env.now ? env.now() : Date.now());

/** True inside the mobile shell, which has native toasts and plays videos itself. */
export function inMobileShell() {
  if (typeof env.isMobileShell === 'boolean') return env.isMobileShell;
  return globalThis.window?.Platform?.isAndroid === true;
}
