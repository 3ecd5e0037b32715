// Group creation from the list: step 1 picks members among the recruitable friends, step 2 takes
// the name, an optional description and an optional square-cropped photo, then the group is
// created and opened.
import { apiFetch } from '../api.js';
import { el } from '../dom.js';
import { setAvatar } from '../ui/avatarIdentity.js';
import { openModal, closeModal } from '../ui/modal.js';
import { showAppAlert } from '../ui/appDialogs.js';
import { t } from '../i18n/engine.js';
import { createPhotoCropper } from './photoCropper.js';

const SELECT_VIBRATION_MS = 10;

/** The member list of step 1: one checkable entry per recruitable user. */
export function memberItems(members) {
  return members.map((m) => {
    const avatar = el('img', { className: 'group-member-avatar', alt: '', draggable: false, attrs: { width: 40, height: 40 } });
    setAvatar(avatar, m.profile_pic_url, m.id, { padding: '6px' });
    const name = `${m.is_bot_entity ? '🤖 ' : ''}${m.username || t('user_fallback')}`;
    return el('li', { className: 'group-member' },
      el('label', { className: 'group-member-label' },
        avatar,
        el('span', { className: 'group-member-name' }, name),
        el('input', { type: 'checkbox', className: 'group-member-check', value: String(m.id), attrs: { 'aria-label': name } })));
  });
}

/**
 * Wires the page's group dialog (#group-dialog). `openGroup(groupId)` opens the new group.
 */
export function createGroupDialog({ openGroup, fetchJson = apiFetch }) {
  const $ = (id) => document.getElementById(id);
  const dialog = $('group-dialog');
  const list = $('group-members');
  const next = $('group-next');
  const create = $('group-create');
  const steps = { members: $('group-step-members'), details: $('group-step-details') };
  const photoPreview = $('group-photo-preview');
  let photo = null;
  const cropper = createPhotoCropper({
    input: $('group-photo-input'),
    stage: $('group-cropper'),
    image: $('group-cropper-image'),
    apply: $('group-crop-apply'),
    cancel: $('group-crop-cancel'),
    onPhoto: (blob) => {
      photo = blob;
      if (photoPreview.src.startsWith('blob:')) URL.revokeObjectURL(photoPreview.src);
      photoPreview.src = URL.createObjectURL(blob);
      photoPreview.hidden = false;
      $('group-photo-btn').classList.add('has-photo');
    },
  });

  const selected = () => [...list.querySelectorAll('.group-member-check:checked')].map((c) => c.value);

  function refreshNext() {
    const count = selected().length;
    next.textContent = t('group_next', { count });
    next.disabled = count === 0;
  }

  function showStep(name) {
    steps.members.hidden = name !== 'members';
    steps.details.hidden = name !== 'details';
    if (name === 'details') $('group-name').focus();
  }

  async function loadMembers() {
    list.replaceChildren(el('li', { className: 'group-members-note' }, t('group_loading_friends')));
    refreshNext();
    try {
      const res = await fetchJson('/api/user/recruitable');
      const members = res?.success && Array.isArray(res.members) ? res.members : [];
      if (!members.length) {
        list.replaceChildren(el('li', { className: 'group-members-note' }, t('group_no_friends')));
        return;
      }
      list.replaceChildren(...memberItems(members));
    } catch (err) {
      console.error('❌ [ChatList] Error cargando amigos:', err?.message || err);
      list.replaceChildren(el('li', { className: 'group-members-note is-error' }, t('group_no_friends')));
    }
  }

  function reset() {
    $('group-name').value = '';
    $('group-description').value = '';
    photo = null;
    cropper.reset();
    photoPreview.hidden = true;
    photoPreview.removeAttribute('src');
    $('group-photo-btn').classList.remove('has-photo');
    create.disabled = false;
    create.textContent = t('group_create');
    showStep('members');
  }

  async function submit() {
    // Enter in the name field also lands here: one creation at a time.
    if (create.disabled) return;
    const name = $('group-name').value.trim();
    if (!name) {
      await showAppAlert(t('group_name_required'), 'warning');
      return;
    }
    create.disabled = true;
    create.textContent = t('group_creating');
    const form = new FormData();
    form.set('name', name);
    form.set('description', $('group-description').value.trim());
    form.set('members', JSON.stringify(selected().map(Number)));
    if (photo) form.set('groupPhoto', photo, 'group.png');
    try {
      const res = await fetchJson('/api/chat/groups/create', { method: 'POST', body: form });
      if (!res?.success || res.groupId === undefined || res.groupId === null) throw new Error(res?.message || 'sin grupo');
      closeModal(dialog);
      openGroup(res.groupId);
    } catch (err) {
      console.error('❌ [ChatList] Error creando el grupo:', err?.message || err);
      await showAppAlert(t('group_create_error'), 'error');
      create.disabled = false;
      create.textContent = t('group_create');
    }
  }

  list.addEventListener('change', (event) => {
    if (!event.target.matches('.group-member-check')) return;
    event.target.closest('.group-member')?.classList.toggle('is-selected', event.target.checked);
    navigator.vibrate?.(SELECT_VIBRATION_MS);
    refreshNext();
  });
  next.addEventListener('click', () => { if (selected().length) showStep('details'); });
  $('group-back').addEventListener('click', () => showStep('members'));
  $('group-dialog-close').addEventListener('click', () => closeModal(dialog));
  $('group-photo-btn').addEventListener('click', () => $('group-photo-input').click());
  create.addEventListener('click', submit);
  $('group-name').addEventListener('keydown', (event) => { if (event.key === 'Enter') submit(); });

  return {
    open() {
      reset();
      openModal(dialog, { focus: $('group-dialog-close') });
      return loadMembers();
    },
    selected,
  };
}
