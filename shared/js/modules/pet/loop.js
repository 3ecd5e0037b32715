// The animation loop: one callback per display frame with the seconds since the last frame,
// capped so a long pause never becomes one huge step. Stopped, it costs nothing.
export const MAX_FRAME_STEP = 0.05;

export function createLoop(frame, win = globalThis) {
  let handle = null;
  let last = null;

  const tick = (time) => {
    const dt = last === null ? 0 : Math.min(MAX_FRAME_STEP, Math.max(0, (time - last) / 1000));
    last = time;
    handle = win.requestAnimationFrame(tick);
    frame(dt);
  };

  return {
    start() {
      if (handle !== null) return;
      last = null;
      handle = win.requestAnimationFrame(tick);
    },
    stop() {
      if (handle === null) return;
      win.cancelAnimationFrame(handle);
      handle = null;
    },
    get running() {
      return handle !== null;
    },
  };
}
