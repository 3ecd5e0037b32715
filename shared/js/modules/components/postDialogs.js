// The card's small dialogs: the list of tagged people and the full-screen poll image.
import { el } from '../dom.js';
import { t } from '../i18n/engine.js';
import { isHttpUrl } from '../utils.js';
import { setAvatar } from '../ui/avatarIdentity.js';
import { openModal, closeModal } from '../ui/modal.js';
import { readJsonAttr } from './postText.js';

let mentions = null;
let lightbox = null;

/** Opens "Personas etiquetadas" with the users of a mentions badge; a broken list opens nothing. */
export function showMentionsModal(badge) {
  const users = readJsonAttr(badge, 'data-mentions');
  if (!Array.isArray(users)) return;
  if (!mentions) {
    const list = el('ul', { className: 'mentions-list' });
    const backdrop = el('div', { className: 'modal-backdrop mentions-modal', hidden: true },
      el('div', { className: 'modal', attrs: { role: 'dialog', 'aria-modal': 'true' } },
        el('h2', { className: 'modal-title' }, t('mentions_modal_title')), list));
    document.body.append(backdrop);
    mentions = { backdrop, list };
  }
  mentions.list.replaceChildren(...users.map((u) => {
    const img = el('img', { className: 'mentions-avatar', alt: '', width: 38, height: 38 });
    setAvatar(img, u.profile_pic_url, u.id, { padding: '6px' });
    return el('li', {}, el('a', { className: 'mentions-row', href: `user_profile.html?id=${encodeURIComponent(u.id)}` }, img, el('span', {}, `@${u.username ?? ''}`)));
  }));
  openModal(mentions.backdrop);
}

/** A poll option's image full-screen on a dark backdrop; any click closes it. */
export function showPollImageLightbox(event, src) {
  event?.stopPropagation?.();
  event?.preventDefault?.();
  if (!isHttpUrl(src)) return;
  if (!lightbox) {
    const img = el('img', { className: 'poll-lightbox-img', alt: '' });
    const backdrop = el('div', { className: 'poll-lightbox', hidden: true, attrs: { role: 'dialog', 'aria-modal': 'true' } }, img);
    backdrop.addEventListener('click', () => closeModal(backdrop));
    document.body.append(backdrop);
    lightbox = { backdrop, img };
  }
  lightbox.img.src = src;
  openModal(lightbox.backdrop);
}
