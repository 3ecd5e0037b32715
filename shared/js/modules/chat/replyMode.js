// Reply mode: the bar above the input that shows which message is being answered.
import { el, iconEl } from '../dom.js';
import { contentKind, parseAudioTag, parseMediaItems, parseMusic } from './contentTags.js';
import { parseInlineEmojis, safeColour } from './inlineMarkup.js';
import { chatAssets } from './chatAssets.js';
import { roleIconNode, safeAddress } from './render/decorations.js';
import { t } from '../i18n/engine.js';

const VIDEO = /\.(mp4|webm)(\?|$)/i;

/** deps: {state, bar: {root, author, snippet, thumb}, focusInput()} */
export function createReplyMode(deps) {
  const { state, bar } = deps;

  function thumbnailFor(content, mediaUrl) {
    if (contentKind(content) === 'media') {
      const [first] = parseMediaItems(content);
      if (first?.preview) return { src: safeAddress(first.preview), video: false };
    }
    const src = safeAddress(mediaUrl);
    return src ? { src, video: VIDEO.test(src) } : null;
  }

  function snippetFor(content, { isMusic, isAudio }) {
    const text = String(content ?? '');
    if (isAudio || contentKind(text) === 'audio') {
      const duration = /^\d{1,2}:\d{2}$/.test(text) ? text : parseAudioTag(text)?.duration;
      return [iconEl(chatAssets.microphoneSmall, 'chat-icon reply-icon'), `${t('voice_message')}${duration && duration !== '--:--' ? ` (${duration})` : ''}`];
    }
    if (isMusic || contentKind(text) === 'music') {
      const title = parseMusic(text)?.title ?? text;
      return [iconEl(chatAssets.music, 'chat-icon reply-icon'), title];
    }
    if (contentKind(text) === 'media' || text === 'Sticker' || text === t('sticker_label')) return [];
    const span = el('span', { className: 'reply-text' });
    span.innerHTML = parseInlineEmojis(text, { emojiSize: 16 });
    return [span];
  }

  /** Answers `messageId`; shows author, snippet and thumbnail, then focuses the input. */
  function enterReplyMode(messageId, authorName, content, mediaUrl, isMusic, isAudio, authorColor, authorId, authorIcon) {
    state.currentReplyToId = messageId;
    state.replyAuthor = { id: authorId ?? null, color: authorColor || null, icon: authorIcon || null, name: authorName || t('user_fallback') };
    bar.author.replaceChildren(el('span', { className: 'reply-author-name' }, state.replyAuthor.name));
    const colour = safeColour(authorColor);
    bar.author.style.color = colour || '';
    bar.author.classList.toggle('has-colour', Boolean(colour));
    const icon = roleIconNode(authorIcon);
    if (icon) bar.author.append(icon);
    bar.snippet.replaceChildren(...snippetFor(content, { isMusic, isAudio }));
    const thumb = thumbnailFor(content, mediaUrl);
    bar.thumb.replaceChildren();
    bar.thumb.hidden = !thumb;
    if (thumb) {
      bar.thumb.append(thumb.video
        ? el('video', { src: thumb.src, muted: true, loop: true, autoplay: true, playsInline: true })
        : el('img', { src: thumb.src, alt: '' }));
    }
    bar.root.hidden = false;
    deps.focusInput?.();
  }

  function cancelReplyMode() {
    state.currentReplyToId = null;
    state.replyAuthor = null;
    bar.root.hidden = true;
    bar.thumb.replaceChildren();
    bar.snippet.replaceChildren();
  }

  /** Restyles the bar when the answered author's colour or icon changed. */
  function restyleAuthor(userId, colour, icon) {
    if (!state.replyAuthor || String(state.replyAuthor.id) !== String(userId)) return;
    state.replyAuthor.color = colour;
    state.replyAuthor.icon = icon;
    const safe = safeColour(colour);
    bar.author.style.color = safe || '';
    bar.author.querySelector('.role-icon')?.remove();
    const node = roleIconNode(icon);
    if (node) bar.author.append(node);
  }

  return { enterReplyMode, cancelReplyMode, restyleAuthor };
}
