// The message menu (long press or right click on a bubble): the quick reaction strip with "+",
// reply, copy (favourites for stickers, and opening the sticker's collection), and delete for
// one's own messages. It sits next to the bubble and holds its target until it is closed.
import { el } from '../../dom.js';
import { getRecord, isTemporaryId } from '../render/record.js';
import { contentKind } from '../contentTags.js';
import { sameId } from '../rooms.js';
import { t } from '../../i18n/engine.js';
import { placeMenu } from './menuPosition.js';
import { isFavourite, toggleFavourite, openableCollection } from './favourites.js';
import { replyArgsFor, copyTextFor } from './replyData.js';
import { copyToClipboard } from './clipboard.js';
import { showToast } from '../../ui/toast.js';
import { handleReactionToggle } from '../signals/reactions.js';
import { renderReactionSelector, updateReactionHistory } from '../signals/reactionSelector.js';

export const PICKER_HEIGHT = 350;
const REPOSITION_AFTER_MS = 150;

const nextFrame = (fn) => (window.requestAnimationFrame ? window.requestAnimationFrame(fn) : setTimeout(fn, 16));
const afterFrames = (fn, n = 2) => (n <= 0 ? fn() : nextFrame(() => afterFrames(fn, n - 1)));

/**
 * deps: the controller's dependency object (read when used): {state, myId, container, replyMode,
 * deletion, scroll, pickers, showToast}. Returns {openContextMenu, closeContextMenu, isOpen}.
 */
export function createContextMenu(deps) {
  let overlay = null;
  let menu = null;
  let target = null;
  let pickerOpen = false;
  let repositionTimer = null;

  function ensureElements() {
    if (menu?.isConnected) return;
    overlay = el('div', { className: 'chat-menu-overlay', hidden: true, on: { click: () => closeContextMenu() } });
    menu = el('div', { className: 'chat-context-menu', hidden: true, attrs: { role: 'menu' } });
    document.body.append(overlay, menu);
  }

  function position(bottomLimit = window.innerHeight) {
    if (!target || !menu) return;
    const rect = target.getBoundingClientRect();
    // Layout size: the opening animation scales the menu, which must not count.
    const measured = { width: menu.offsetWidth, height: menu.offsetHeight };
    const { left, top } = placeMenu({
      bubble: { top: rect.top, bottom: rect.bottom, left: rect.left, width: rect.width },
      menu: { width: measured.width, height: measured.height },
      viewport: { width: window.innerWidth, height: window.innerHeight },
      bottomLimit,
    });
    menu.style.left = `${left}px`;
    menu.style.top = `${top}px`;
  }

  function item(action, label, run, extraClass = '') {
    return el('button', {
      type: 'button',
      className: `chat-menu-item ${extraClass}`.trim(),
      dataset: { action },
      attrs: { role: 'menuitem' },
      on: { click: (event) => { event.stopPropagation(); run(); } },
    }, label);
  }

  function toast(text, type = 'success') {
    (deps.showToast || showToast)(text, type);
  }

  function react(messageId, emoji) {
    closeContextMenu();
    return handleReactionToggle(messageId, emoji);
  }

  function stripFor(messageId) {
    const strip = el('div', { className: 'chat-menu-reactions' });
    renderReactionSelector(strip, (emoji) => react(messageId, emoji));
    if (typeof deps.pickers?.openReactionPicker === 'function') {
      strip.append(el('button', {
        type: 'button',
        className: 'chat-menu-more',
        attrs: { 'aria-label': t('menu_more_emojis'), title: t('menu_more_emojis') },
        on: { click: (event) => { event.stopPropagation(); openPicker(messageId); } },
      }, '+'));
    }
    return strip;
  }

  function stickerItems(record, own) {
    const url = String(record.content ?? '').trim();
    const items = [item('favourite', isFavourite(url) ? t('menu_unfavourite') : t('menu_favourite'), () => {
      closeContextMenu();
      toast(toggleFavourite(url) === 'add' ? t('favourite_added') : t('favourite_removed'));
    })];
    const pack = openableCollection(record, own);
    if (pack) {
      items.push(item('open-collection', t('menu_open_collection'), () => {
        closeContextMenu();
        window.dispatchEvent(new CustomEvent('requestOpenStickerPack', { detail: { url, pack } }));
      }));
    }
    return items;
  }

  function buildItems(bubble, record) {
    const messageId = record.message_id ?? bubble.id.replace(/^msg-/, '');
    const own = record.sender_id !== undefined ? sameId(record.sender_id, deps.myId) : bubble.classList.contains('sent');
    const actions = [
      item('reply', t('menu_reply'), () => {
        closeContextMenu();
        deps.replyMode?.enterReplyMode(...replyArgsFor(bubble, deps.myId));
      }),
    ];
    if (contentKind(record.content) === 'sticker') actions.push(...stickerItems(record, own));
    else actions.push(item('copy', t('menu_copy'), () => {
      closeContextMenu();
      copyToClipboard(copyTextFor(record), { toast: (text, type) => toast(text, type) });
    }));
    if (own) {
      actions.push(item('delete', t('delete'), () => {
        closeContextMenu();
        deps.deletion?.deleteMessage(messageId);
      }, 'is-danger'));
    }
    return [stripFor(messageId), el('div', { className: 'chat-menu-actions' }, actions)];
  }

  /** Opens the menu for `bubble`; pending messages (no real id yet) get none. */
  function openContextMenu(bubble) {
    if (!bubble || bubble.classList.contains('pending') || bubble.classList.contains('is-removing')) return false;
    const record = getRecord(bubble) || {};
    if (isTemporaryId(record.message_id)) return false;
    // A touch held long fires both the long press and the browser's own context menu event.
    if (target === bubble) return true;
    if (target) closeContextMenu();
    ensureElements();
    target = bubble;
    if (deps.state) deps.state.contextMenuTarget = bubble;
    bubble.classList.add('is-menu-target');
    deps.container?.classList.add('is-scroll-locked', 'has-menu-target');
    deps.scroll?.suspendAnchoring?.();
    menu.replaceChildren(...buildItems(bubble, record));
    overlay.hidden = false;
    menu.hidden = false;
    position();
    return true;
  }

  // "+": the emoji picker as a panel fixed at the bottom; the list makes room above it.
  function openPicker(messageId) {
    if (!target || pickerOpen) return;
    pickerOpen = true;
    const container = deps.container;
    container?.classList.add('has-reaction-picker');
    const limit = window.innerHeight - PICKER_HEIGHT;
    const rect = target.getBoundingClientRect();
    if (container && rect.bottom > limit) {
      deps.scroll?.setProgrammaticScroll?.(true);
      container.scrollTop += rect.bottom - limit + 10;
    }
    deps.pickers.openReactionPicker({
      height: PICKER_HEIGHT,
      onSelect: (emoji) => {
        updateReactionHistory(emoji);
        react(messageId, emoji);
      },
      onClose: () => closeContextMenu(),
    });
    clearTimeout(repositionTimer);
    repositionTimer = setTimeout(() => position(limit), REPOSITION_AFTER_MS);
  }

  function leavePicker() {
    if (!pickerOpen) return;
    pickerOpen = false;
    deps.container?.classList.remove('has-reaction-picker');
    deps.pickers?.closeReactionPicker?.();
  }

  function closeContextMenu() {
    clearTimeout(repositionTimer);
    if (overlay) overlay.hidden = true;
    if (menu) {
      menu.hidden = true;
      menu.replaceChildren();
    }
    leavePicker();
    deps.container?.classList.remove('is-scroll-locked', 'has-menu-target');
    target?.classList.remove('is-menu-target');
    target = null;
    if (deps.state) deps.state.contextMenuTarget = null;
    afterFrames(() => deps.scroll?.resumeAnchoring?.());
  }

  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && target) closeContextMenu();
  });

  return { openContextMenu, closeContextMenu, isOpen: () => Boolean(target) };
}
