// The poll sheet: question, 2 to 6 option rows (text and optional image), the switches, the
// duration, and "Guardar encuesta", which validates and hands the poll over.
import { el } from '../dom.js';
import { t } from '../i18n/engine.js';
import { createSheet } from './sheets.js';
import {
  validatePoll, MIN_POLL_OPTIONS, MAX_POLL_OPTIONS, OPTION_LIMIT, DEFAULT_DURATION,
} from './pollRules.js';

const objectUrls = new WeakMap();
function previewUrl(file) {
  if (!objectUrls.has(file)) objectUrls.set(file, URL.createObjectURL?.(file) ?? '');
  return objectUrls.get(file);
}
export function releasePreview(file) {
  if (file && objectUrls.has(file)) {
    URL.revokeObjectURL?.(objectUrls.get(file));
    objectUrls.delete(file);
  }
}

/** elements: {backdrop, question, options, addOption, multiple, audience (radios), duration, customDate, error, save}; onSave(poll). */
export function createPollSheet(els, { onSave, now = () => Date.now() }) {
  const sheet = createSheet(els.backdrop);
  let rows = []; // { text, image }

  function drawRows() {
    els.options.replaceChildren(...rows.map((row, i) => {
      const file = el('input', { type: 'file', accept: 'image/*', hidden: true });
      const imageButton = row.image
        ? el('span', { className: 'poll-row-thumb' }, el('img', { src: previewUrl(row.image), alt: '' }),
          el('button', { type: 'button', className: 'poll-row-thumb-remove', attrs: { 'aria-label': t('remove') }, on: { click: () => { releasePreview(row.image); row.image = null; drawRows(); } } }, '✕'))
        : el('button', { type: 'button', className: 'poll-row-image', attrs: { 'aria-label': t('poll_add_image'), title: t('poll_add_image') }, on: { click: () => file.click() } }, '🖼️');
      file.addEventListener('change', () => {
        if (!file.files?.[0]) return;
        releasePreview(row.image);
        row.image = file.files[0];
        drawRows();
      });
      const text = el('input', { type: 'text', className: 'input poll-row-text', maxLength: OPTION_LIMIT, value: row.text, placeholder: t('poll_option_n', { value: i + 1 }) });
      text.addEventListener('input', () => { row.text = text.value; });
      const remove = rows.length > MIN_POLL_OPTIONS
        ? el('button', { type: 'button', className: 'poll-row-remove', attrs: { 'aria-label': t('remove') }, on: { click: () => { releasePreview(row.image); rows.splice(i, 1); drawRows(); } } }, '✕')
        : null;
      return el('li', { className: 'poll-row' }, imageButton, file, text, remove);
    }));
    els.addOption.disabled = rows.length >= MAX_POLL_OPTIONS;
  }

  function showCustom() {
    els.customDate.hidden = els.duration.value !== 'custom';
  }

  function load(poll) {
    els.error.textContent = '';
    els.question.value = poll?.question ?? '';
    rows = poll ? poll.options.map((o) => ({ text: o.text, image: o.image })) : Array.from({ length: MIN_POLL_OPTIONS }, () => ({ text: '', image: null }));
    els.multiple.checked = poll?.allowMultiple === true;
    for (const radio of els.audience) radio.checked = radio.value === (poll?.audience ?? 'everyone');
    els.duration.value = poll?.duration ?? DEFAULT_DURATION;
    els.customDate.value = poll?.customDate ?? '';
    showCustom();
    drawRows();
  }

  els.addOption.addEventListener('click', () => {
    if (rows.length >= MAX_POLL_OPTIONS) return;
    rows.push({ text: '', image: null });
    drawRows();
    els.options.querySelector('li:last-child .poll-row-text')?.focus();
  });
  els.duration.addEventListener('change', showCustom);
  els.save.addEventListener('click', () => {
    const result = validatePoll({
      question: els.question.value, options: rows, allowMultiple: els.multiple.checked,
      audience: [...els.audience].find((r) => r.checked)?.value, duration: els.duration.value, customDate: els.customDate.value,
    }, now());
    if (result.error) {
      els.error.textContent = result.error;
      return;
    }
    // Images of rows dropped for having no text are released.
    for (const row of rows) if (row.image && !result.poll.options.some((o) => o.image === row.image)) releasePreview(row.image);
    onSave(result.poll);
    sheet.close();
  });

  return { open(poll) { load(poll); sheet.open(els.question); } };
}
