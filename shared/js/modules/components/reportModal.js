// The report dialog of post cards: built once per page on first use, with the reportable rules
// loaded once and kept for the page's life.
import { apiFetch } from '../api.js';
import { el } from '../dom.js';
import { t, dict, loadTranslations } from '../i18n/engine.js';
import { openModal, closeModal } from '../ui/modal.js';
import { showAppAlert } from '../ui/appDialogs.js';

let dialog = null;
let rules = null; // promise of the rule list
const target = { postId: null, authorId: null };

/** The option label of a rule: its translated name when the texts know the code, else its name. */
export function ruleLabel(rule) {
  const key = rule?.code ? `mod_rule_${rule.code}_name` : null;
  return key && typeof dict[key] === 'string' && dict[key] ? dict[key] : String(rule?.name ?? '');
}

function build() {
  const select = el('select', { className: 'input report-reason', id: 'report-reason', required: true });
  const comment = el('textarea', { className: 'textarea report-comment', id: 'report-comment', rows: 3, placeholder: t('report_comment_placeholder') });
  const cancel = el('button', { type: 'button', className: 'btn btn-secondary' }, t('report_cancel'));
  const send = el('button', { type: 'button', className: 'btn btn-danger report-send' }, t('report_submit'));
  const backdrop = el('div', { className: 'modal-backdrop report-modal', id: 'report-modal', hidden: true },
    el('div', { className: 'modal', attrs: { role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'report-title' } },
      el('h2', { className: 'modal-title', id: 'report-title' }, t('report_title')),
      el('p', { className: 'modal-text' }, t('report_subtitle')),
      el('label', { className: 'field' }, el('span', { className: 'field-label' }, t('report_reason_label')), select),
      el('label', { className: 'field' }, el('span', { className: 'field-label' }, t('report_comment_label')), comment),
      el('div', { className: 'modal-actions' }, cancel, send)));
  document.body.append(backdrop);
  cancel.addEventListener('click', () => closeReportModal());
  send.addEventListener('click', () => submitReport());
  return { backdrop, select, comment, send };
}

function fillReasons(select) {
  select.replaceChildren(el('option', { value: '', disabled: true, selected: true }, t('report_loading_reasons')));
  if (!rules) {
    rules = apiFetch('/api/moderation/rules/reportable').then((res) => (Array.isArray(res?.rules) ? res.rules : []));
    rules.catch(() => { rules = null; });
  }
  return rules.then(
    (list) => select.replaceChildren(el('option', { value: '' }, t('report_select_placeholder')),
      ...list.map((rule) => el('option', { value: String(rule.id) }, ruleLabel(rule)))),
    (err) => {
      console.error('[Report] Error cargando motivos:', err?.message || err);
      select.replaceChildren(el('option', { value: '' }, t('report_reasons_error')));
    },
  );
}

export async function openReportModal(postId, authorId) {
  await loadTranslations('report_modal').catch(() => {});
  if (!dialog) dialog = build();
  target.postId = postId;
  target.authorId = authorId;
  openModal(dialog.backdrop, { focus: dialog.select });
  return fillReasons(dialog.select);
}

export function closeReportModal() {
  if (!dialog) return;
  dialog.select.value = '';
  dialog.comment.value = '';
  closeModal(dialog.backdrop);
}

export async function submitReport() {
  if (!dialog) return;
  const ruleId = dialog.select.value;
  if (!ruleId) {
    await showAppAlert(t('report_select_reason'), 'warning');
    return;
  }
  const extra = dialog.comment.value.trim();
  dialog.send.disabled = true;
  try {
    const res = await apiFetch('/api/moderation/report', {
      method: 'POST',
      body: JSON.stringify({ targetUserId: Number(target.authorId), messageId: Number(target.postId), ruleId: Number(ruleId), additionalComment: extra || null }),
    });
    if (res?.success) {
      closeReportModal();
      await showAppAlert(t('report_sent'), 'success');
    } else {
      await showAppAlert(res?.message || t('report_send_error'), 'error');
    }
  } catch (err) {
    console.error('[Report] Error enviando:', err?.message || err);
    // A refusal the backend explained (already reported, not allowed) is shown as it said it.
    await showAppAlert(err?.status ? err.message : t('report_network_error'), 'error');
  } finally {
    dialog.send.disabled = false;
  }
}
