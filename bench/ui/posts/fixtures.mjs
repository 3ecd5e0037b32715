// Post records of every kind the card draws (text with hashtags, poll, music, mentions, image,
// YouTube and server videos, community), and a page that shows cards with the real modules.
const HOUR = 3_600_000;

export function mixedPosts(count, origin, now = Date.now()) {
  const picture = `${origin}/assets/images/mapa_tierra.png`;
  const people = [
    { id: 11, username: 'Bea', profile_pic_url: null },
    { id: 12, username: 'Carlos', profile_pic_url: '/uploads/default-avatar.png' },
    { id: 13, username: 'Dani', profile_pic_url: null },
    { id: 14, username: 'Eva', profile_pic_url: null },
  ];
  return Array.from({ length: count }, (_, i) => {
    const id = i + 1;
    const base = {
      post_id: id, user_id: 20 + (i % 7), username: ['Ana', 'Luis', 'Marta', 'Óscar', 'Sofía', '', 'Zoe'][i % 7],
      profile_pic_url: i % 3 === 0 ? picture : null, created_at: new Date(now - (i + 1) * 0.7 * HOUR).toISOString(),
      content: `Partida ${id} con el grupo #Viaje #ñandú_${id % 5}\nTodo bien <b>sin</b> marcas 🎮`, image_url: null, video_id: null,
      total_likes: String(i * 3), total_comments: i % 9, shares_count: i % 4, is_liked_by_user: i % 4 === 1, is_saved_by_user: i % 5 === 2,
      mentioned_users: [], poll: null, music_title: null,
    };
    switch (i % 6) {
      case 0: return { ...base, poll: {
        poll_id: id, question: '¿Qué jugamos esta noche?', allow_multiple: i % 12 === 0, expires_at: new Date(now + 5 * HOUR).toISOString(),
        total_votes: i % 12 === 0 ? 0 : 7, my_votes: i % 12 === 0 ? [] : [id * 10 + 1],
        options: [{ option_id: id * 10, option_text: 'Estrategia', votes: 2 }, { option_id: id * 10 + 1, option_text: 'Carreras', votes: 4 }, { option_id: id * 10 + 2, option_text: 'Puzles', votes: 1 }],
      } };
      case 1: return { ...base, music_title: 'Canción del verano', music_author: 'Grupo Luna', music_thumb: picture, music_preview_url: `${origin}/assets/none.mp3` };
      case 2: return { ...base, mentioned_users: people.slice(0, 1 + (i % 4)), community_id: 3, community_name: 'Viajeros', community_photo: null };
      case 3: return { ...base, image_url: picture };
      case 4: return { ...base, video_id: 'dQw4w9WgXcQ' };
      default: return { ...base, video_id: `local:${id}`, video_url: `${origin}/assets/none.mp4`, video_thumb: picture };
    }
  });
}

export const CARDS_PAGE = `<!DOCTYPE html><html lang="es" data-theme="purple" data-mode="dark"><head><meta charset="utf-8">
<link rel="stylesheet" href="/css/global.css"><link rel="stylesheet" href="/css/themes.css"><link rel="stylesheet" href="/css/components.css">
<link rel="stylesheet" href="/libs/plyr/plyr.css"><link rel="stylesheet" href="/css/post_card.css">
<style>body{margin:0;background:var(--color-bg);color:var(--color-text);font-family:var(--font-sans)} main{max-width:640px;margin:0 auto;padding:16px}</style>
</head><body><main><div class="posts-list" id="feed"></div><div id="plain"></div></main>
<script type="module">
import { renderPosts } from '/js/modules/components/postCard.js';
import { loadTranslations } from '/js/modules/i18n/engine.js';
const feed = document.getElementById('feed');
const plain = document.getElementById('plain');
const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
window.bench = {
  ready: loadTranslations('post_card'),
  show: (posts) => renderPosts(posts, feed),
  cards: async (posts) => { feed.replaceChildren(); await frame(); const t0 = performance.now(); renderPosts(posts, feed); feed.getBoundingClientRect(); await frame(); return performance.now() - t0; },
  plain: async (posts) => { plain.replaceChildren(); await frame(); const t0 = performance.now();
    const f = document.createDocumentFragment(); for (const p of posts) { const d = document.createElement('p'); d.textContent = p.content; f.append(d); }
    plain.append(f); plain.getBoundingClientRect(); await frame(); return performance.now() - t0; },
  clear: () => { feed.replaceChildren(); plain.replaceChildren(); },
};
</script></body></html>`;
