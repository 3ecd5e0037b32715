// Theme boot: runs first in every page's head, before any style sheet, so that no page ever
// shows the wrong colours. Puts the stored theme and mode on the root element and, for a custom
// or library palette, its colour properties.
(function () {
  'use strict';
  var root = document.documentElement;
  var theme = 'purple';
  var mode = 'dark';
  var custom = null;
  try {
    theme = localStorage.getItem('app-theme') || 'purple';
    mode = localStorage.getItem('app-mode') || 'dark';
    custom = localStorage.getItem('custom-theme-data');
  } catch (e) {
    // Storage unavailable: the built-in colours apply.
  }
  root.setAttribute('data-theme', theme);
  root.setAttribute('data-mode', mode);
  if (custom && (theme === 'custom' || theme.indexOf('lib-') === 0)) {
    try {
      var palette = JSON.parse(custom);
      Object.keys(palette || {}).forEach(function (name) {
        if (name.indexOf('--') === 0 && typeof palette[name] === 'string') root.style.setProperty(name, palette[name]);
      });
    } catch (e) {
      console.error('[Theme] No se pudo leer custom-theme-data:', e);
    }
  }
})();
