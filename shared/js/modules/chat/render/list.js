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

export function dateSeparator(createdAt) {
  return el('div', { className: 'date-separator', dataset: { day: dayKey(createdAt) } },
    el('span', { className: 'date-separator-label' }, formatDateSeparator(createdAt)));
}

export function unreadDivider(count) {
  return el('div', { className: 'unread-divider', attrs: { role: 'separator' } },
    el('span', {}, t('new_messages_divider', { value: count })));
}

/**
 * Builds `messages` into a fragment. `isUnread(record)` marks unread ones; `build(record, previous)`
 * makes a bubble. → {fragment, bubbles: [{record, bubble}], unread: [{record, bubble}], firstDay, lastDay}
 */
export function buildList(messages, { isUnread = () => false, build }) {
  const fragment = document.createDocumentFragment();
  const bubbles = [];
  const unread = [];
  const unreadCount = messages.filter(isUnread).length;
  let currentDay = null;
  let dividerPlaced = false;
  let previous = null;
  for (const record of messages) {
    const day = dayKey(record.created_at);
    if (day && day !== currentDay) {
      fragment.append(dateSeparator(record.created_at));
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
  return {
    fragment,
    bubbles,
    unread,
    firstDay: dayKey(messages[0]?.created_at),
    lastDay: currentDay,
  };
}
