// Native plugins of the mobile shell (toast, game detector, Google sign-in, system bars, hardware
// back button). Outside that shell they do not exist: the plugin references stay undefined and
// every function returns at once without effect. Callers that use `Toast` fall back to alert().

export const Toast = undefined;
export const GameDetector = undefined;
export const GoogleAuth = undefined;
export const StatusBar = undefined;
export const NavigationBar = undefined;

export async function setSystemBarColors() {}
export async function showNativeToast() {}
export async function startNativeGameDetector() {}
export function onHardwareBack() {
  return () => {};
}
