// Shared set-up of the post tests: the real texts of the post namespaces in the engine's
// dictionary, and post records shaped as the backend sends them.
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { dict } from '../../shared/js/modules/i18n/engine.js';
import { readTexts } from './chat-support.mjs';

export const POST_NAMESPACES = ['common', 'post_card', 'report_modal', 'comments', 'create_post'];

export function usePostTexts(lang = 'es') {
  for (const key of Object.keys(dict)) delete dict[key];
  for (const ns of POST_NAMESPACES) {
    if (existsSync(fileURLToPath(new URL(`../../shared/js/modules/i18n/${lang}/${ns}.json`, import.meta.url)))) Object.assign(dict, readTexts(lang, ns));
  }
  globalThis.localStorage?.setItem('app-lang', lang);
}

export const recent = () => new Date(Date.now() - 5 * 60_000).toISOString();

/** A post record with the fields the list endpoints answer. */
export function postRecord(id, fields = {}) {
  return {
    post_id: id, user_id: 20, username: 'Ana', profile_pic_url: '/uploads/avatars/default-avatar.png', created_at: recent(),
    content: `Texto ${id}`, image_url: null, video_id: null, total_likes: 0, total_comments: 0, shares_count: 0,
    is_liked_by_user: false, is_saved_by_user: false, mentioned_users: [], poll: null,
    music_title: null, music_author: null, music_thumb: null, music_preview_url: null, ...fields,
  };
}

export function pollRecord(fields = {}) {
  return {
    poll_id: 5, question: '¿Cuál?', allow_multiple: false, expires_at: null, total_votes: 0, my_votes: [],
    options: [{ option_id: 51, option_text: 'Uno', votes: 0 }, { option_id: 52, option_text: 'Dos', votes: 0 }], ...fields,
  };
}
