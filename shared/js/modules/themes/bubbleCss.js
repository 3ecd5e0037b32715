// Confinement of the free-form CSS a bubble theme carries. Themes arrive inside other users'
// messages, so their rules are parsed by the browser and rebuilt: only rules whose every selector
// starts at the bubble survive (sibling combinators refused), declarations that load anything
// outside the platform (url() elsewhere, image-set, @import, @font-face) are dropped, the bubble's
// own confinement cannot be switched off, and keyframe names are made private to the theme.

// Properties a theme may not set: they would undo the bubble's paint confinement.
const REFUSED_PROPERTIES = new Set(['contain', 'overflow-clip-margin', 'content-visibility', 'container', 'container-type']);
const REFUSED_VALUE = /image-set\(|src\(|expression\(|element\(/i;

/** True when `address` stays on the page's own origin, the platform's origin or is an inline image. */
export function isPlatformAddress(address, origins) {
  const text = String(address ?? '').trim();
  if (!text) return false;
  if (/^data:image\//i.test(text)) return true;
  try {
    const base = globalThis.location?.href || 'http://localhost/';
    const url = new URL(text, base);
    return origins.includes(url.origin);
  } catch {
    return false;
  }
}

function urlsAllowed(value, origins) {
  const pattern = /url\(\s*(?:"([^"]*)"|'([^']*)'|([^)]*))\s*\)/gi;
  let m;
  while ((m = pattern.exec(value))) {
    if (!isPlatformAddress(m[1] ?? m[2] ?? m[3], origins)) return false;
  }
  return true;
}

function stripParens(text) {
  let out = '';
  let depth = 0;
  for (const ch of text) {
    if (ch === '(') depth++;
    else if (ch === ')') depth = Math.max(0, depth - 1);
    else if (depth === 0) out += ch;
  }
  return out;
}

function splitSelectors(text) {
  const parts = [];
  let depth = 0;
  let current = '';
  for (const ch of text) {
    if (ch === '(') depth++;
    if (ch === ')') depth--;
    if (ch === ',' && depth === 0) {
      parts.push(current.trim());
      current = '';
    } else current += ch;
  }
  if (current.trim()) parts.push(current.trim());
  return parts;
}

function scopedSelector(selector, scope) {
  if (!selector.startsWith(scope)) return false;
  const rest = selector.slice(scope.length);
  if (/^[\w-]/.test(rest)) return false; // ".bubble-x" followed by more name characters is another class
  return !/[~+]/.test(stripParens(rest));
}

/** Renames the theme's keyframe names inside an animation value. */
export function renameAnimations(value, names) {
  if (!names.size) return String(value ?? '');
  return String(value ?? '').replace(/-?[A-Za-z_][\w-]*/g, (word) => (names.has(word) ? names.get(word) : word));
}

function declarations(style, ctx) {
  const out = [];
  for (let i = 0; i < style.length; i++) {
    const name = style[i];
    let value = style.getPropertyValue(name);
    if (REFUSED_PROPERTIES.has(name.toLowerCase())) continue;
    if (REFUSED_VALUE.test(value) || !urlsAllowed(value, ctx.origins)) continue;
    if (/^position$/i.test(name) && /fixed|sticky/i.test(value)) continue;
    if (/^animation(-name)?$/i.test(name)) value = renameAnimations(value, ctx.names);
    const priority = style.getPropertyPriority(name);
    out.push(`${name}: ${value}${priority ? ' !important' : ''};`);
  }
  return out.join(' ');
}

function rebuild(rules, ctx) {
  const out = [];
  for (const rule of rules) {
    if (rule.constructor.name === 'CSSStyleRule' || rule.type === 1) {
      const kept = splitSelectors(rule.selectorText).filter((s) => scopedSelector(s, ctx.scope));
      if (kept.length) out.push(`${kept.join(', ')} { ${declarations(rule.style, ctx)} }`);
    } else if (rule.type === 7) {
      const frames = [...rule.cssRules].map((f) => `${f.keyText} { ${declarations(f.style, ctx)} }`);
      out.push(`@keyframes ${ctx.names.get(rule.name) || rule.name} { ${frames.join(' ')} }`);
    } else if (rule.type === 4 || rule.type === 12) {
      const inner = rebuild(rule.cssRules, ctx);
      const at = rule.type === 4 ? '@media' : '@supports';
      if (inner.length) out.push(`${at} ${rule.conditionText ?? rule.media?.mediaText} { ${inner.join(' ')} }`);
    } else {
      ctx.refused.push(rule.cssText.slice(0, 60));
    }
  }
  return out;
}

function parse(text) {
  const sheet = new CSSStyleSheet();
  // @import is not allowed in constructed sheets: the browser drops it.
  sheet.replaceSync(String(text ?? '').replace(/@import[^;]*;?/gi, ''));
  return [...sheet.cssRules];
}

/**
 * The confined CSS of a theme: `rulesText` with every selector starting at `scope`, then
 * `keyframesText`; keyframe names get the suffix "-" + `id`. Returns { css, names, refused }.
 */
export function confineThemeCss({ rulesText, keyframesText, scope, id, origins }) {
  const ctx = { scope, origins, names: new Map(), refused: [] };
  let rules = [];
  let frames = [];
  try { rules = parse(rulesText); } catch { ctx.refused.push('style_rules'); }
  try { frames = parse(keyframesText).filter((r) => r.type === 7); } catch { ctx.refused.push('keyframes'); }
  for (const rule of [...rules, ...frames]) if (rule.type === 7) ctx.names.set(rule.name, `${rule.name}-${id}`);
  const css = [...rebuild(rules, ctx), ...rebuild(frames, ctx)].join('\n');
  return { css, names: ctx.names, refused: ctx.refused };
}
