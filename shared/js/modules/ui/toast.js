// The interface's one toast. A toast is a node put on the page, made visible, hidden after its
// time and removed once it has faded. Kinds keep the placement and timing each screen shows:
//   chat     accent pill 80 px above the bottom (red for errors); older ones still on screen move up
//   page     the same pill 100 px above the bottom, for pages such as the themes page; one at a time
//   plain    the platform facade's white-on-black pill, above everything (`duration`, default 2000 ms)
//   mission  the mission card that slides in below the top bar
//   card     the pet page's achievement card in its "toasts" column (its sheet animates it)
// Strings become text nodes, never markup; a node or a list of nodes is shown as given.

const PLAIN_LOOK = {
  position: 'fixed', bottom: '80px', left: '50%', transform: 'translateX(-50%)',
  background: 'rgba(0, 0, 0, 0.85)', color: '#fff', fontSize: '14px', padding: '12px 20px',
  borderRadius: '12px', zIndex: '2147483647', pointerEvents: 'none', transition: 'opacity 300ms ease',
};

const KINDS = {
  chat: { className: 'app-toast chat-toast', showAfter: 50, hideAfter: 3500, removeAfter: 500, lift: 48 },
  page: { className: 'app-toast theme-toast', showAfter: 50, hideAfter: 3000, removeAfter: 500, single: true },
  plain: { className: 'platform-toast', style: PLAIN_LOOK, showAfter: 0, hideAfter: 2000, removeAfter: 300 },
  mission: { className: 'mission-toast', showAfter: 'frame', hideAfter: 4000, removeAfter: 500 },
  card: { className: 'toast', parentId: 'toasts', showAfter: 0, hideAfter: 3500, removeAfter: 0 },
};

const shown = new Map();

function setVisible(node, kind, visible) {
  node.classList.toggle('is-visible', visible);
  if (kind.style) node.style.opacity = visible ? '1' : '0';
}

// Toasts of the kind still on screen move up by one step each, so that none covers another.
function liftOlder(doc, kind) {
  for (const older of doc.querySelectorAll(`.${kind.className.split(' ').pop()}`)) {
    const lift = (parseFloat(older.style.getPropertyValue('--toast-lift')) || 0) + kind.lift;
    older.style.setProperty('--toast-lift', `${lift}px`);
  }
}

/**
 * Shows `content` (text, node or list of nodes) as a toast of `kind`; `type` is "success",
 * "error" or "info". Answers the toast's node.
 */
export function showToast(content, type = 'info', { kind: kindName = 'chat', duration, doc = document } = {}) {
  const kind = KINDS[kindName] || KINDS.chat;
  const owned = doc.createElement('div');
  owned.className = `${kind.className} is-${type}`;
  owned.setAttribute('role', type === 'error' ? 'alert' : 'status');
  Object.assign(owned.style, kind.style);
  owned.append(...[content ?? ''].flat().map((part) => (typeof part === 'object' ? part : String(part))));
  if (kind.single) shown.get(kindName)?.remove();
  if (kind.lift) liftOlder(doc, kind);
  const parent = (kind.parentId && doc.getElementById(kind.parentId)) || doc.body;
  parent.append(owned);
  shown.set(kindName, owned);
  const view = doc.defaultView || globalThis;
  if (kind.showAfter === 0) setVisible(owned, kind, true);
  else if (kind.showAfter === 'frame') view.requestAnimationFrame(() => setVisible(owned, kind, true));
  else setTimeout(() => setVisible(owned, kind, true), kind.showAfter);
  setTimeout(() => {
    setVisible(owned, kind, false);
    setTimeout(() => {
      owned.remove();
      if (shown.get(kindName) === owned) shown.delete(kindName);
    }, kind.removeAfter);
  }, duration ?? kind.hideAfter);
  return owned;
}
