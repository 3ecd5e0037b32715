// The conversation's input bar: the message box with its rules, the send and microphone buttons,
// the camera button, and the states permissions put it in.
import { createInputBox } from '../inputBox.js';
import { serializeBox } from '../serializeInput.js';

/**
 * elements: {form, box, sendButton, micButton, cameraButton, fileInput}
 * deps: {submitText(text) → handled?, sendFiles(files), hooks}
 */
export function createChatInput(elements, deps) {
  let emojisOnly = false;
  let voiceAllowed = true;
  let locked = false;

  const box = createInputBox(elements.box, {
    onSubmit: () => (elements.form.requestSubmit ? elements.form.requestSubmit() : submit()),
    onChange: () => {
      updateInputIcons();
      deps.hooks.onInput?.();
    },
    isEmojisOnly: () => emojisOnly,
  });

  function updateInputIcons() {
    const filled = box.hasContent();
    const showSend = filled || !voiceAllowed;
    if (elements.sendButton) {
      elements.sendButton.hidden = !showSend;
      elements.sendButton.disabled = locked || (!voiceAllowed && !filled);
      elements.sendButton.style.opacity = !voiceAllowed && !filled ? '0.3' : '';
    }
    if (elements.micButton && !elements.micButton.dataset.forcedHidden) elements.micButton.hidden = showSend || locked;
  }

  function setPlaceholder(text) {
    elements.box.dataset.placeholder = text;
    elements.box.setAttribute('aria-placeholder', text);
  }

  function setState({ editable, placeholder, className }) {
    elements.box.contentEditable = editable ? 'true' : 'false';
    elements.box.classList.remove('is-readonly', 'is-disabled', 'is-emojis-only');
    if (className) elements.box.classList.add(className);
    setPlaceholder(placeholder);
    locked = !editable;
    updateInputIcons();
  }

  function submit() {
    const text = serializeBox(elements.box);
    if (!text) return;
    deps.submitText(text);
    deps.hooks.forceStopTyping?.();
    updateInputIcons();
    box.focus();
  }

  elements.form.addEventListener('submit', (event) => {
    event.preventDefault();
    if (!locked) submit();
  });
  elements.cameraButton?.addEventListener('click', () => elements.fileInput?.click());
  elements.fileInput?.addEventListener('change', () => {
    const files = [...(elements.fileInput.files || [])];
    elements.fileInput.value = '';
    if (files.length) deps.sendFiles(files);
  });
  updateInputIcons();

  return {
    box,
    element: elements.box,
    hasContent: () => box.hasContent(),
    clear: () => {
      box.clear();
      updateInputIcons();
    },
    focus: () => box.focus(),
    updateInputIcons,
    setWritable(placeholder) {
      emojisOnly = false;
      setState({ editable: true, placeholder });
    },
    setEmojisOnly(placeholder) {
      emojisOnly = true;
      setState({ editable: true, placeholder, className: 'is-emojis-only' });
    },
    setReadOnly(placeholder) {
      emojisOnly = false;
      setState({ editable: false, placeholder, className: 'is-readonly' });
    },
    disable(placeholder) {
      emojisOnly = false;
      box.clear();
      setState({ editable: false, placeholder, className: 'is-disabled' });
    },
    setVoiceAllowed(allowed) {
      voiceAllowed = allowed;
      if (elements.micButton) {
        if (allowed) delete elements.micButton.dataset.forcedHidden;
        else {
          elements.micButton.dataset.forcedHidden = '1';
          elements.micButton.hidden = true;
        }
      }
      updateInputIcons();
    },
  };
}
