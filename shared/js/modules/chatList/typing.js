// Who is typing in each row. While anyone types, the row's preview and prefix are put aside once
// and the typing line is shown; when nobody types any more the saved preview comes back.
import { setPreview } from './rows.js';
import { escapeHtml } from '../utils.js';
import { t } from '../i18n/engine.js';

/** The typing line of a row for the names typing in it. */
export function typingText(names, isGroup) {
  if (!isGroup) return t('typing_direct');
  if (names.length === 1) return t('typing_one', { name: names[0] });
  return t('typing_many', { count: names.length });
}

function savedPreview(row) {
  const prefix = row.querySelector('[data-part="prefix"]');
  const snippet = row.querySelector('[data-part="snippet"]');
  return { prefix: prefix.hidden ? '' : prefix.textContent, html: snippet.dataset.html ?? snippet.innerHTML };
}

export function createTyping() {
  function show(row) {
    const names = [...row.typing.who.values()];
    setPreview(row, '', `<span class="typing-text">${escapeHtml(typingText(names, row.typing.isGroup))}</span>`);
    row.classList.add('is-typing-active');
  }

  return {
    /** Adds or removes `userId` from the row's typers and redraws the row. */
    update(row, { userId, username, isTyping, isGroup }) {
      if (isTyping) {
        row.typing ??= { who: new Map(), saved: savedPreview(row), isGroup };
        row.typing.who.set(String(userId), username || t('user_fallback'));
        show(row);
        return;
      }
      if (!row.typing) return;
      row.typing.who.delete(String(userId));
      if (row.typing.who.size > 0) show(row);
      else this.clear(row, { restore: true });
    },

    /** Ends the typing display; with `restore` the saved preview is shown again. */
    clear(row, { restore = false } = {}) {
      if (!row.typing) return;
      const { saved } = row.typing;
      row.typing = null;
      row.classList.remove('is-typing-active');
      if (restore) setPreview(row, saved.prefix, saved.html);
    },
  };
}
