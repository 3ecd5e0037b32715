// The circular download ring of missing media: radius 26, circumference 164 units; empty at an
// offset of 164, a click jumps it to 123, progress p draws it at 164 − 164 × p.
import { el } from '../../dom.js';

export const RING_CIRCUMFERENCE = 164;
const STARTED_OFFSET = 123;
const SVG_NS = 'http://www.w3.org/2000/svg';

function svgEl(tag, attrs) {
  const node = document.createElementNS(SVG_NS, tag);
  for (const [key, value] of Object.entries(attrs)) node.setAttribute(key, String(value));
  return node;
}

let ringTemplate = null;

function ringSvg() {
  const svg = svgEl('svg', { viewBox: '0 0 60 60', width: 60, height: 60, class: 'download-ring', 'aria-hidden': 'true' });
  svg.append(svgEl('circle', { cx: 30, cy: 30, r: 26, class: 'ring-track', fill: 'none', 'stroke-width': 4 }));
  const bar = svgEl('circle', {
    cx: 30, cy: 30, r: 26, class: 'ring-bar', fill: 'none', 'stroke-width': 4,
    'stroke-dasharray': RING_CIRCUMFERENCE, 'stroke-dashoffset': RING_CIRCUMFERENCE, transform: 'rotate(-90 30 30)',
  });
  svg.append(bar);
  const arrow = svgEl('path', { d: 'M30 20v16M23 30l7 7 7-7', class: 'ring-arrow', fill: 'none', 'stroke-width': 3, 'stroke-linecap': 'round' });
  svg.append(arrow);
  return svg;
}

export function ringNode() {
  ringTemplate ??= el('span', { className: 'ring-wrap' }, ringSvg());
  const node = ringTemplate.cloneNode(true);
  const bar = node.firstChild.childNodes[1];
  return {
    node,
    bar,
    start() {
      node.classList.add('is-active');
      if (Number(bar.getAttribute('stroke-dashoffset')) > STARTED_OFFSET) bar.setAttribute('stroke-dashoffset', STARTED_OFFSET);
    },
  };
}

/** Draws `share` (0…1) of the ring. */
export function setRingProgress(ring, share) {
  const clamped = Math.max(0, Math.min(1, share));
  const offset = String(RING_CIRCUMFERENCE - RING_CIRCUMFERENCE * clamped);
  if (ring.bar.getAttribute('stroke-dashoffset') !== offset) ring.bar.setAttribute('stroke-dashoffset', offset);
  if (clamped > 0) ring.node.classList.add('is-active');
}
