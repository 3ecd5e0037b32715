// Stand-ins for the outside services the post pages reach, for Chromium runs: YouTube (its
// iframe API, poster images and title look-up) and, where no server runs, the REST interface.
// YouTube is never reached: every address of it is answered here.

// A small YT.Player with the methods the player library calls; it draws a dark frame.
const YT_STANDIN = `
(() => {
  const state = { PLAYING: 1, PAUSED: 2, ENDED: 0, BUFFERING: 3, CUED: 5, UNSTARTED: -1 };
  class Player {
    constructor(target, options) {
      const host = typeof target === 'string' ? document.getElementById(target) : target;
      const frame = document.createElement('iframe');
      frame.setAttribute('data-yt-standin', options.videoId || '');
      frame.srcdoc = '<body style="margin:0;background:linear-gradient(135deg,#1f1147,#0b3b5b);height:100vh;display:grid;place-items:center;color:#fff;font:600 16px sans-serif">YouTube (stand-in)</body>';
      frame.style.border = '0';
      host.replaceWith(frame);
      this.frame = frame; this.options = options; this.t = 0; this.s = state.CUED; this.muted = false; this.volume = 100;
      setTimeout(() => options.events?.onReady?.({ target: this }), 0);
    }
    emit(s) { this.s = s; this.options.events?.onStateChange?.({ target: this, data: s }); }
    getIframe() { return this.frame; }
    getVideoData() { return { title: 'Video', video_id: this.options.videoId }; }
    getVideoUrl() { return 'https://www.youtube.com/watch?v=' + this.options.videoId; }
    getAvailablePlaybackRates() { return [1]; }
    getPlaybackRate() { return 1; } setPlaybackRate() {}
    getVolume() { return this.volume; } setVolume(v) { this.volume = v; }
    isMuted() { return this.muted; } mute() { this.muted = true; } unMute() { this.muted = false; }
    getCurrentTime() { return this.t; } getDuration() { return 30; } getVideoLoadedFraction() { return 1; }
    getPlayerState() { return this.s; } setPlaybackQuality() {} setSize() {}
    playVideo() { this.emit(state.PLAYING); } pauseVideo() { this.emit(state.PAUSED); } stopVideo() { this.emit(state.ENDED); }
    seekTo(t) { this.t = t; } destroy() { this.frame.remove(); }
  }
  window.YT = { Player, PlayerState: state, loaded: 1 };
  setTimeout(() => window.onYouTubeIframeAPIReady && window.onYouTubeIframeAPIReady(), 0);
})();`;

const POSTER = '<svg xmlns="http://www.w3.org/2000/svg" width="1280" height="720"><rect width="100%" height="100%" fill="#1f1147"/></svg>';

/** Answers every YouTube, YouTube image and title look-up address of `target` (a page or context). */
export async function routeYouTube(target) {
  const hits = [];
  await target.route(/^https:\/\/([a-z0-9-]+\.)*(youtube\.com|youtube-nocookie\.com|ytimg\.com|noembed\.com)\//, (route) => {
    const url = route.request().url();
    hits.push(url);
    if (url.includes('iframe_api')) return route.fulfill({ contentType: 'text/javascript', body: YT_STANDIN });
    if (url.includes('noembed.com')) return route.fulfill({ contentType: 'application/json', body: '{"title":"Video"}' });
    if (url.includes('ytimg.com')) return route.fulfill({ contentType: 'image/svg+xml', body: POSTER });
    return route.fulfill({ contentType: 'text/html', body: '<!DOCTYPE html><title>stand-in</title>' });
  });
  return hits;
}

/**
 * Answers "/app/api/..." of `page` from `routes` ("METHOD /api/path" → body or (request) => body);
 * anything else { success: true }. Returns the calls made.
 */
export async function routeApi(page, routes) {
  const calls = [];
  await page.route(/\/app\/(api|socket\.io)\//, async (route) => {
    const request = route.request();
    const url = new URL(request.url());
    if (url.pathname.startsWith('/app/socket.io/')) return route.abort();
    const key = `${request.method()} ${url.pathname.slice(4)}`;
    calls.push({ key, body: request.postData() });
    let answer = routes[key];
    if (typeof answer === 'function') answer = await answer(request);
    const [status, body] = Array.isArray(answer) ? answer : [200, answer ?? { success: true }];
    return route.fulfill({ status, contentType: 'application/json', body: JSON.stringify(body) });
  });
  return calls;
}
