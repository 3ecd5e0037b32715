// The chat master page ("chat_master.html"): the chat list, the open conversation and its
// information panel side by side, each a framed page. The frames talk to this page with window
// messages of their own origin; a conversation frame is only created once there is a target.
import { readOpenPayload, conversationUrl, infoUrl, LIST_URL } from '../chatMaster/frameUrls.js';

function frame(doc, src, className, title) {
  const node = doc.createElement('iframe');
  node.className = `master-frame ${className}`;
  node.src = src;
  node.title = title;
  node.setAttribute('allow', 'autoplay; clipboard-write; microphone; camera; fullscreen');
  return node;
}

function isAppPage(node) {
  try {
    return Boolean(node.contentDocument?.querySelector('link[href$="css/global.css"]'));
  } catch {
    return false;
  }
}

/**
 * Wires the master page inside `doc` (its window `win`). Returns the frames' state and actions
 * (for the page's own buttons and for tests).
 */
export function createChatMaster(doc = document, win = window) {
  const $ = (id) => doc.getElementById(id);
  const columns = { list: $('master-list'), chat: $('master-chat'), info: $('master-info') };
  const placeholders = { chat: $('master-chat-placeholder'), info: $('master-info-placeholder') };
  const frames = { list: null, chat: null, info: null };

  frames.list = frame(doc, LIST_URL, 'is-list', columns.list.getAttribute('aria-label') || 'Chats');
  columns.list.append(frames.list);

  function show(column, src, title) {
    frames[column]?.remove();
    const node = frame(doc, src, `is-${column}`, title);
    frames[column] = node;
    placeholders[column].hidden = true;
    columns[column].append(node);
    columns[column].classList.add('has-frame');
    // A page of this application links the global styles; anything else (an error page of a page this
    // build does not have) gives its column back to the placeholder.
    node.addEventListener('load', () => {
      if (frames[column] === node && !isAppPage(node)) clear(column);
    });
  }

  function clear(column) {
    frames[column]?.remove();
    frames[column] = null;
    placeholders[column].hidden = false;
    columns[column].classList.remove('has-frame');
  }

  function open(payload) {
    const target = readOpenPayload(payload);
    if (!target) {
      console.warn('[ChatMaster] Petición de apertura no válida:', payload);
      return false;
    }
    show('chat', conversationUrl(target), columns.chat.getAttribute('aria-label') || 'Chat');
    show('info', infoUrl(target), columns.info.getAttribute('aria-label') || 'Info');
    return true;
  }

  function reloadList() {
    frames.list?.contentWindow?.postMessage({ type: 'list:reload' }, win.location.origin);
  }

  const fromOwnFrame = (source) => Object.values(frames).some((f) => f && f.contentWindow === source);

  win.addEventListener('message', (event) => {
    if (event.origin !== win.location.origin || !event.source || !fromOwnFrame(event.source)) return;
    const { type, payload } = event.data || {};
    switch (type) {
      case 'chat:open':
        open(payload);
        break;
      case 'info:close':
        clear('info');
        break;
      case 'chat:deleted':
        clear('chat');
        clear('info');
        reloadList();
        break;
      case 'list:refresh':
        reloadList();
        break;
      default:
        break;
    }
  });

  // The shell's top bar is hidden here: the rail's button opens the side menu.
  $('master-menu-btn')?.addEventListener('click', () => doc.getElementById('menu-toggle-btn')?.click());

  return { frames, open, clear, reloadList };
}

/** Entry of "chat_master.html". */
export function initChatMasterPage() {
  if (document.getElementById('chat-master')) createChatMaster();
}
