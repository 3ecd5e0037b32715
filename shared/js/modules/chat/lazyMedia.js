// Media near the view: stickers and sticker videos get their source only within 400 pixels of
// the visible list, videos pause when they leave that zone, animated emojis play only while
// visible, and drawings (voice waves) are made when they first come that near. Observation can be
// paused while the list is rebuilt (teleport, history reload).
import { safePlay } from '../dom.js';

const NEAR_MARGIN = '400px 0px';

export function createLazyMedia(root) {
  let paused = true;
  const pending = new Set();
  // Nodes waiting to be drawn, with their drawing.
  const drawings = new WeakMap();
  const near = typeof IntersectionObserver === 'function'
    ? new IntersectionObserver(onNear, { root, rootMargin: NEAR_MARGIN })
    : null;
  const visible = typeof IntersectionObserver === 'function' ? new IntersectionObserver(onVisible, { root }) : null;

  function load(node) {
    const src = node.dataset.lazySrc;
    if (!src) return;
    delete node.dataset.lazySrc;
    node.src = src;
    if (node.tagName === 'VIDEO') safePlay(node);
  }

  function watchPending() {
    for (const node of pending) if (node.isConnected) near?.observe(node);
    pending.clear();
  }

  function onNear(entries) {
    for (const entry of entries) {
      const node = entry.target;
      const draw = drawings.get(node);
      if (draw) {
        if (!entry.isIntersecting) continue;
        drawings.delete(node);
        near.unobserve(node);
        draw();
        continue;
      }
      if (entry.isIntersecting) {
        if (node.dataset.lazySrc) load(node);
        else if (node.tagName === 'VIDEO' && node.paused && node.dataset.autoplay === '1') safePlay(node);
      } else if (node.tagName === 'VIDEO' && !node.paused) {
        node.pause();
      }
    }
  }

  function onVisible(entries) {
    for (const entry of entries) {
      const player = entry.target;
      if (entry.isIntersecting) player.play?.();
      else player.pause?.();
    }
  }

  return {
    /** Watches a sticker image or video carrying `data-lazy-src`. */
    observe(node) {
      if (!near) {
        load(node);
        return;
      }
      if (paused) pending.add(node);
      else near.observe(node);
    },
    /** Calls `draw` once `node` comes near the view (at once without an observer). */
    whenNear(node, draw) {
      if (!near) {
        draw();
        return;
      }
      drawings.set(node, draw);
      if (paused) pending.add(node);
      else near.observe(node);
    },
    /** Watches an animated emoji player. */
    observeAnimation(player) {
      visible?.observe(player);
    },
    forget(root) {
      let waiting = false;
      root.querySelectorAll?.('[data-lazy-src], video, dotlottie-player, canvas').forEach((node) => {
        near?.unobserve(node);
        visible?.unobserve(node);
        pending.delete(node);
        // A drawing still waiting is watched again if its node stays in the list.
        if (drawings.has(node)) {
          pending.add(node);
          waiting = true;
        }
      });
      if (waiting && !paused) queueMicrotask(watchPending);
    },
    pause() {
      paused = true;
    },
    resume() {
      paused = false;
      watchPending();
    },
    get paused() {
      return paused;
    },
  };
}
