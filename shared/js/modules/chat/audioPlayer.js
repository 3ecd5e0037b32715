// Only one chat audio plays at a time on a page (music cards and voice messages alike).

let active = null; // { audio, messageId, onStop }

/** Makes `audio` the page's playing chat audio, stopping any other one and pausing every video. */
export function claimPlayback(audio, messageId, onStop) {
  if (active && active.audio !== audio) stopAndDestroyAudio();
  document.querySelectorAll('video').forEach((video) => {
    if (!video.paused) video.pause();
  });
  active = { audio, messageId: messageId === undefined ? null : String(messageId), onStop };
}

/** Releases the claim of `audio` when it ends by itself. */
export function releasePlayback(audio) {
  if (active?.audio === audio) active = null;
}

/** Stops and forgets the playing chat audio, resetting its card. */
export function stopAndDestroyAudio() {
  if (!active) return;
  const { audio, onStop } = active;
  active = null;
  try {
    audio.pause();
    audio.currentTime = 0;
  } catch {
    // a media element that never loaded cannot seek
  }
  onStop?.();
}

/** Stops the playing audio when it belongs to the message `messageId`. */
export function stopActiveAudioForMessage(messageId) {
  if (active && active.messageId === String(messageId)) stopAndDestroyAudio();
}

export function isPlaying(messageId) {
  return Boolean(active && active.messageId === String(messageId));
}
