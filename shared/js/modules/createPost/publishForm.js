// The publish request of the composer: the multipart form in its fixed field order, the endpoint,
// the status line and the text of a refusal.
import { t, getFormatLocale } from '../i18n/engine.js';
import { toDate } from '../formatters.js';
import { pollPayload } from './pollRules.js';

/**
 * state: {text, community: {id}|null, tagged: [{id}], poll|null, music|null, medium: {file, kind}|null}.
 * Fields: content, communityId, taggedUserIds, poll, pollOptionImages, music, postImage.
 */
export function buildPostForm(state, FormDataImpl = FormData) {
  const form = new FormDataImpl();
  form.append('content', String(state.text ?? '').trim());
  if (state.community) form.append('communityId', String(state.community.id));
  if (state.tagged?.length) form.append('taggedUserIds', JSON.stringify(state.tagged.map((u) => String(u.id))));
  if (state.poll) {
    form.append('poll', JSON.stringify(pollPayload(state.poll)));
    for (const option of state.poll.options) if (option.image) form.append('pollOptionImages', option.image, option.image.name);
  }
  if (state.music) {
    const { title, author, thumb, preview_url: previewUrl } = state.music;
    form.append('music', JSON.stringify({ title, author, thumb, preview_url: previewUrl }));
  }
  if (state.medium) form.append('postImage', state.medium.file, state.medium.file.name);
  return form;
}

export const endpointFor = (state) => (state.medium?.kind === 'video' ? '/api/posts/create-video-post' : '/api/posts/create');

export function statusFor(state) {
  if (state.medium?.kind === 'video') return t('status_uploading_video');
  if (state.medium?.kind === 'image') return t('status_uploading_image');
  if (state.poll) return t('status_publishing_poll');
  return t('status_publishing');
}

/** A refused publish as a line for the user: the mute, or "❌ Error: " and the message. */
export function refusalText(err) {
  if (err?.data?.muted) {
    const until = toDate(err.data.mutedUntil);
    if (!until) return t('muted_forever');
    return t('muted_until', { date: until.toLocaleString(getFormatLocale()) });
  }
  return `${t('publish_error_prefix')}${err?.message || ''}`;
}
