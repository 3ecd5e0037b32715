// Copying text: the system clipboard where the page is a secure context, otherwise a hidden text
// area and the browser's copy command. Success is confirmed with a toast.
import { showToast } from '../../ui/toast.js';
import { t } from '../../i18n/engine.js';

function copyWithTextArea(text, doc) {
  const area = doc.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.style.cssText = 'position:fixed;top:0;left:0;width:1px;height:1px;opacity:0;pointer-events:none;';
  doc.body.append(area);
  area.select();
  try {
    return doc.execCommand?.('copy') === true;
  } catch {
    return false;
  } finally {
    area.remove();
  }
}

/** Copies `text`; resolves true and shows "Texto copiado" on success, false otherwise (logged). */
export async function copyToClipboard(text, { toast = showToast, win = window } = {}) {
  const value = String(text ?? '');
  let copied = false;
  if (win.isSecureContext && win.navigator?.clipboard?.writeText) {
    try {
      await win.navigator.clipboard.writeText(value);
      copied = true;
    } catch (err) {
      console.warn('[Chat] El portapapeles rechazó la copia:', err?.message || err);
    }
  }
  if (!copied) copied = copyWithTextArea(value, win.document);
  if (copied) toast(t('text_copied'), 'success');
  else console.error('❌ [Chat] No se pudo copiar el texto.');
  return copied;
}
