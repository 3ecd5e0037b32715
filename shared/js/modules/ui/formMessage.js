// The message line under a form: one text at a time, with a tone for its colour.

/** Shows `text` in `el`; tone is "success", "error" or "info" (neutral). */
export function showMessage(el, text, tone = 'info') {
  el.textContent = text ?? '';
  el.dataset.tone = tone;
}

export function clearMessage(el) {
  showMessage(el, '', 'info');
}
