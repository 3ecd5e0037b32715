// The destination sheet (own profile or one of the user's communities) and the tagging sheet
// (users found 300 ms after the last keystroke, toggled in and out of the tagged list).
import { apiFetch } from '../api.js';
import { el } from '../dom.js';
import { t } from '../i18n/engine.js';
import { setAvatar } from '../ui/avatarIdentity.js';
import { createSheet, debounce } from './sheets.js';

export const TAG_SEARCH_DELAY_MS = 300;
const sameId = (a, b) => String(a) === String(b);

function avatar(path, id, type = 'user', size = 40) {
  const img = el('img', { className: `sheet-avatar${type === 'group' ? ' is-group' : ''}`, alt: '', width: size, height: size });
  setAvatar(img, path, id, { padding: '7px', type });
  return img;
}

/** Communities whose name contains `query` (any case). */
export function filterCommunities(communities, query) {
  const q = String(query ?? '').trim().toLocaleLowerCase();
  return q ? communities.filter((c) => String(c.name ?? '').toLocaleLowerCase().includes(q)) : communities;
}

/** elements: {backdrop, search, list}; deps: {user, communities(), current(), onChoose(community|null)}. */
export function createDestinationSheet({ backdrop, search, list }, deps) {
  const sheet = createSheet(backdrop);
  function draw() {
    const current = deps.current();
    const rowFor = (community) => {
      const chosen = community ? sameId(current?.id, community.id) : !current;
      const button = el('button', { type: 'button', className: `sheet-row${chosen ? ' is-chosen' : ''}`, attrs: { 'aria-pressed': String(chosen) } },
        community ? avatar(community.photo_url, community.id, 'group') : avatar(deps.user.profile_pic_url, deps.user.userId),
        el('span', { className: 'sheet-row-text' },
          el('strong', {}, community ? community.name : t('my_profile')),
          el('span', {}, community ? `${community.member_count ?? 0} ${t('members')}` : t('my_profile_hint'))),
        chosen ? el('span', { className: 'sheet-row-mark', attrs: { 'aria-hidden': 'true' } }, '✓') : null);
      button.addEventListener('click', () => {
        deps.onChoose(community);
        sheet.close();
      });
      return el('li', {}, button);
    };
    const found = filterCommunities(deps.communities(), search.value);
    list.replaceChildren(rowFor(null), ...found.map(rowFor),
      ...(found.length || !search.value.trim() ? [] : [el('li', { className: 'sheet-state' }, t('no_communities_found'))]));
  }
  search.addEventListener('input', draw);
  return { open() { search.value = ''; draw(); sheet.open(search); } };
}

/** elements: {backdrop, search, list, done}; deps: {myId, tagged(), onToggle(user)}. */
export function createTagSheet({ backdrop, search, list, done }, deps) {
  const sheet = createSheet(backdrop);
  let seq = 0;
  let lastUsers = [];
  const line = (key) => el('li', { className: 'sheet-state' }, t(key));

  function draw(users) {
    lastUsers = users;
    if (!users.length) return list.replaceChildren(line('no_users_found'));
    const tagged = deps.tagged();
    list.replaceChildren(...users.map((user) => {
      const on = tagged.some((u) => sameId(u.id, user.id));
      const button = el('button', { type: 'button', className: `sheet-row${on ? ' is-chosen' : ''}`, attrs: { 'aria-pressed': String(on) } },
        avatar(user.profile_pic_url, user.id), el('span', { className: 'sheet-row-text' }, el('strong', {}, user.username ?? '')),
        on ? el('span', { className: 'sheet-row-mark', attrs: { 'aria-hidden': 'true' } }, '✓') : null);
      button.addEventListener('click', () => {
        deps.onToggle(user);
        draw(lastUsers);
      });
      return el('li', {}, button);
    }));
  }

  const find = debounce(async (q) => {
    const mine = ++seq;
    try {
      const res = await apiFetch(`/api/user/search?q=${encodeURIComponent(q)}`);
      if (mine === seq) draw(Array.isArray(res?.users) ? res.users : []);
    } catch (err) {
      console.warn('[Composer] Búsqueda de usuarios fallida:', err?.message || err);
      if (mine === seq) draw([]);
    }
  }, TAG_SEARCH_DELAY_MS);

  search.addEventListener('input', () => {
    const q = search.value.trim();
    if (!q) {
      find.cancel();
      seq += 1;
      list.replaceChildren(line('tag_prompt'));
    } else find(q);
  });
  done.addEventListener('click', () => sheet.close());
  return { open() { search.value = ''; list.replaceChildren(line('tag_prompt')); sheet.open(search); } };
}
