// Keeps the relative times of the list current ("Hace 5m" does not stay "Hace 1s"): every
// minute while the page is visible, and at once when it becomes visible again. Only the time
// texts that changed are written.
import { refreshTime } from './rows.js';

export const TIME_REFRESH_MS = 60_000;

/** Starts refreshing the row times of `container`; returns {refresh, stop}. */
export function startLiveTimes(container, { intervalMs = TIME_REFRESH_MS } = {}) {
  const doc = container.ownerDocument;
  let timer = null;

  const refresh = () => {
    const now = new Date();
    for (const row of container.children) refreshTime(row, now);
  };
  const run = () => {
    if (timer === null) timer = setInterval(refresh, intervalMs);
  };
  const pause = () => {
    clearInterval(timer);
    timer = null;
  };
  const onVisibility = () => {
    if (doc.hidden) pause();
    else {
      refresh();
      run();
    }
  };

  doc.addEventListener('visibilitychange', onVisibility);
  if (!doc.hidden) run();
  return {
    refresh,
    stop() {
      pause();
      doc.removeEventListener('visibilitychange', onVisibility);
    },
  };
}
