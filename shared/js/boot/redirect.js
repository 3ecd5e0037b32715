// Boot redirect of the sign-in page: the first script of its head. It follows a deep link the
// desktop host was started with, or sends a user with a stored session straight to the page they
// last used. `window.__ZN_BOOT__` resolves to true when the page is being replaced, so that the
// page's own start-up stands aside.
(function (win) {
  'use strict';

  function isBootPath(path) {
    return path === '' || path === '/' || path.slice(-1) === '/' || path.indexOf('index.html') !== -1;
  }

  // "zephyrnest://open/chat.html/?groupId=5" → "chat.html?groupId=5"
  function deepLinkTarget(link) {
    var text = String(link);
    var at = text.indexOf('://');
    var rest = at === -1 ? '' : text.slice(at + 3);
    rest = rest.replace(/^open\//, '');
    rest = rest.replace(/\.html\/\?/, '.html?');
    return rest.replace(/^\/+/, '');
  }

  // The address of "/" + target when it stays on this page's origin; null otherwise.
  function internalUrl(target, loc) {
    try {
      var here = new URL(loc.href);
      var url = new URL('/' + target, here);
      return url.protocol === here.protocol && url.host === here.host ? url.href : null;
    } catch (e) {
      return null;
    }
  }

  function readStorage(key) {
    try {
      return win.localStorage.getItem(key);
    } catch (e) {
      return null;
    }
  }

  function hostBridge() {
    var bridge = win.__ZEPHYRNEST__;
    if (!bridge) return null;
    if (bridge.core && typeof bridge.core.invoke === 'function') return bridge.core;
    return typeof bridge.invoke === 'function' ? bridge : null;
  }

  async function followDeepLink(loc) {
    var bridge = hostBridge();
    if (!bridge) return false;
    try {
      var link = await bridge.invoke('get_initial_deep_link', {});
      if (!link) return false;
      var target = deepLinkTarget(link);
      var url = target && internalUrl(target, loc);
      if (!url) return false;
      loc.replace(url);
      return true;
    } catch (err) {
      console.warn('[Boot/Desktop] No se pudo leer deep link:', err);
      return false;
    }
  }

  function resumeSession(loc) {
    if (!readStorage('authToken')) return false;
    var last = readStorage('app_last_visited_path');
    var destination = last && last.indexOf('index.html') === -1 ? last : 'home.html';
    var url = internalUrl(destination.replace(/^\/+/, ''), loc) || internalUrl('home.html', loc);
    loc.replace(url);
    return true;
  }

  async function boot(loc) {
    if (!isBootPath(loc.pathname)) return false;
    if (await followDeepLink(loc)) return true;
    return resumeSession(loc);
  }

  win.__ZN_BOOT__ = boot(win.location);
})(window);
