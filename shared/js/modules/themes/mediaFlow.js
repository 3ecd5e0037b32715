// From a chosen file to a palette and/or a chat background.
import { t } from '../i18n/engine.js';
import { loadMedia } from './mediaLoad.js';
import { openMagicPicker } from './magicPicker.js';
import { openBackgroundEditor } from './backgroundEditor.js';
import { choiceDialog } from './dialogs.js';
import { currentThemeId, tryPalette } from './themeState.js';

export async function openMediaFlow(file, { backgroundOnly, toast, onSaved }) {
  const pending = await loadMedia(file, {
    toast,
    texts: { processing: t('tm_processing_video'), optimizing: t('tm_optimizing_video') },
  });
  const editor = () => openBackgroundEditor(pending, { themeId: () => currentThemeId() || 'custom', toast, onSaved });
  if (backgroundOnly || !pending.source) {
    editor();
    return pending;
  }
  openMagicPicker(pending.source, {
    onSave: (palette) => {
      tryPalette(palette, { random: true });
      choiceDialog({
        title: t('tm_chat_bg_title'),
        text: t('tm_chat_bg_text'),
        actions: [[t('tm_only_colors'), null], [t('tm_yes_background'), editor, 'btn-primary']],
      });
    },
  });
  return pending;
}
