// Conversation fixtures for the rendering benchmark: a realistic mix of message kinds.
const PREVIEW = 'data:image/jpeg;base64,/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKDA8MCgsOCwkJDRENDg8QEBEQCgwSExIQEw8QEBD/wAALCAABAAEBAREA/8QAFAABAAAAAAAAAAAAAAAAAAAACf/EABQQAQAAAAAAAAAAAAAAAAAAAAD/2gAIAQEAAD8AKp//2Q==';
const WORDS = 'hola que tal vamos a jugar esta noche partida ranked dale me conecto en cinco minutos gg bien jugado'.split(' ');

function sentence(i) {
  const n = 4 + (i % 14);
  return Array.from({ length: n }, (_, k) => WORDS[(i * 7 + k * 3) % WORDS.length]).join(' ');
}

const KINDS = [
  (i) => sentence(i),
  (i) => `${sentence(i)} 😂🔥`,
  (i) => `[M:${3 + (i % 4)}:Jugador${i % 4}] ${sentence(i)}`,
  (i) => `${sentence(i)} [E:cat.webp] [E:dog.png]`,
  () => '😂',
  () => '/uploads/stickers/pack/wave.webp',
  (i) => `[MUSIC_V1]${JSON.stringify({ id: String(i), title: `Canción ${i}`, author: 'Artista', thumb: '', preview_url: 'https://music.example/p.mp3' })}`,
  (i) => `[AUDIO_V1:audio-${i}_P_0:${String(10 + (i % 50)).padStart(2, '0')}_P_48000]`,
  (i) => `[MEDIA_GRID:${[0, 1, 2].map((k) => `media-${i}-${k}_P_IMAGE_P_${PREVIEW}_P_120000`).join('_I_')}]`,
  (i) => `[MEDIA_GRID:media-${i}-9_P_VIDEO_P_${PREVIEW}_P_900000]`,
  (i) => sentence(i + 3),
  (i) => `${sentence(i)}\n${sentence(i + 1)}`,
];

/** `count` messages of a group conversation, oldest first, one minute apart over several days. */
export function mixedMessages(count, { start = Date.parse('2025-05-01T08:00:00Z'), group = true } = {}) {
  return Array.from({ length: count }, (_, i) => {
    const sender = [7, 3, 4, 5][i % 7 < 3 ? 0 : (i % 4)];
    const content = i % 97 === 50 ? '👑 Jugador1 es ahora administrador' : KINDS[i % KINDS.length](i);
    const record = {
      message_id: 10_000 + i,
      sender_id: sender,
      receiver_id: group ? null : 3,
      group_id: group ? 1 : null,
      username: `Jugador${sender}`,
      profile_pic_url: sender === 4 ? '/uploads/avatars/p4.png' : '/uploads/default-avatar.png',
      equipped_frame: sender === 5 ? '/uploads/frames/gold.png' : '',
      role: { name: 'Miembro', color: '#22c55e' },
      author_color: sender === 3 ? '#f97316' : '',
      author_icon: sender === 3 ? '[E:crown.webp]' : '',
      content,
      created_at: new Date(start + i * 60_000 * (i % 9 === 0 ? 41 : 1)).toISOString(),
      is_read: true,
      reactions: [],
    };
    if (i % 11 === 5) Object.assign(record, { parent_message_id: 10_000 + i - 3, parent_username: 'Jugador3', parent_content: 'vamos a jugar', parent_author_id: 3 });
    if (i % 13 === 0) record.bubble_theme = { sent_bg: '#1d4ed8', received_bg: '#0f172a', radius: '20px' };
    return record;
  });
}
