// Lists of bubbles built off-screen: a date separator before the first message of each calendar
// day and the "new messages" divider before the first unread one.
import { el } from '../../dom.js';
import { formatDateSeparator, toDate } from '../../formatters.js';
import { t } from '../../i18n/engine.js';

/** The local calendar day of a time as "YYYY-MM-DD", or '' without a time. */
export function dayKey(value) {
  const date = toDate(value);
  if (!date) return '';
  return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;
}

/** The separator of the day of `createdAt`; `labels` (day → label) spares formatting a day twice. */
export function dateSeparator(createdAt, labels = null) {
  const day = dayKey(createdAt);
  let label = labels?.get(day);
  if (label === undefined) {
    label = formatDateSeparator(createdAt);
    labels?.set(day, label);
  }
  return el('div', { className: 'date-separator', dataset: { day } }, el('span', { className: 'date-separator-label' }, label));
}

export function unreadDivider(count) {
  return el('div', { className: 'unread-divider', attrs: { role: 'separator' } },
    el('span', {}, t('new_messages_divider', { value: count })));
}

// Bubbles of a list that are always drawn, counted from its end: more than a tall window shows.
export const RECENT_BUBBLES = 40;

/**
 * Builds `messages` into a fragment. `isUnread(record)` marks unread ones; `build(record, previous)`
 * makes a bubble; the last `recent` bubbles are marked "is-recent" (always drawn, see chat.css).
 * → {fragment, bubbles: [{record, bubble}], unread: [{record, bubble}], firstDay, lastDay}
 */
export function buildList(messages, { isUnread = () => false, build, recent = 0 }) {
  const fragment = document.createDocumentFragment();
  const bubbles = [];
  const unread = [];
  const unreadCount = messages.filter(isUnread).length;
  let currentDay = null;
  let dividerPlaced = false;
  let previous = null;
  const labels = new Map();
  for (const record of messages) {
    const day = dayKey(record.created_at);
    if (day && day !== currentDay) {
      fragment.append(dateSeparator(record.created_at, labels));
      currentDay = day;
    }
    const unreadOne = isUnread(record);
    if (unreadOne && !dividerPlaced) {
      fragment.append(unreadDivider(unreadCount));
      dividerPlaced = true;
    }
    const bubble = build(record, previous);
    fragment.append(bubble);
    bubbles.push({ record, bubble });
    if (unreadOne) unread.push({ record, bubble });
    previous = record;
  }
  if (recent > 0) for (const { bubble } of bubbles.slice(-recent)) bubble.classList.add('is-recent');
  return {
    fragment,
    bubbles,
    unread,
    firstDay: dayKey(messages[0]?.created_at),
    lastDay: currentDay,
  };
}
