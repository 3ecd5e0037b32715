// Colour arithmetic for the pet's artwork.

function parseHex(hex) {
  const match = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex);
  if (!match) throw new Error(`not a #rrggbb colour: ${hex}`);
  return match.slice(1).map((part) => parseInt(part, 16));
}

// Each channel raised by `amount`, capped at 255.
export function lighten(hex, amount) {
  return `#${parseHex(hex).map((c) => Math.min(255, c + amount).toString(16).padStart(2, '0')).join('')}`;
}
