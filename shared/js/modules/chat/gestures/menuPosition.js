// Where the message menu goes: below the bubble with a gap, or above it when it would run past the
// bottom limit; never closer than the margin to the top; centred on the bubble and kept inside the
// window horizontally. A menu not measured yet counts as the default size.
export const MENU_GAP = 10;
export const MENU_MARGIN = 10;
export const DEFAULT_MENU = { width: 215, height: 280 };

/**
 * bubble: {top, bottom, left, width} (viewport pixels); menu: {width, height} (0 = unmeasured);
 * viewport: {width, height}; bottomLimit: the lowest pixel the menu may reach (defaults to the
 * window's height). → {left, top}
 */
export function placeMenu({ bubble, menu, viewport, bottomLimit = viewport.height }) {
  const width = menu?.width || DEFAULT_MENU.width;
  const height = menu?.height || DEFAULT_MENU.height;
  let top = bubble.bottom + MENU_GAP;
  if (top + height > bottomLimit) top = bubble.top - MENU_GAP - height;
  top = Math.max(MENU_MARGIN, top);
  const centred = bubble.left + bubble.width / 2 - width / 2;
  const left = Math.max(MENU_MARGIN, Math.min(centred, viewport.width - width - MENU_MARGIN));
  return { left: Math.round(left), top: Math.round(top) };
}
