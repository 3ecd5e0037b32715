// Theme boot: runs first in every page's head, before any style sheet, so that no page ever
// shows the wrong colours. Puts the stored theme and mode on the root element and, for a custom
// or library palette, its colour properties.
//
// Forms, chosen by the script element's data-boot attribute:
//   (none)   full form: theme, mode and the custom palette;
//   reduced  theme and mode only (live pages);
//   chat     full form plus the chat background layer of the current theme.
(function () {
  'use strict';
  var root = document.documentElement;
  var script = document.currentScript;
  var form = (script && script.getAttribute('data-boot')) || 'full';
  var theme = 'purple';
  var mode = 'dark';
  var custom = null;
  try {
    theme = localStorage.getItem('app-theme') || 'purple';
    mode = localStorage.getItem('app-mode') || 'dark';
    if (form !== 'reduced') custom = localStorage.getItem('custom-theme-data');
  } catch (e) {
    theme = 'purple';
    mode = 'dark';
  }
  root.setAttribute('data-theme', theme);
  root.setAttribute('data-mode', mode);
  if (form === 'reduced') return;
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
  if (form === 'chat' && script) {
    // The layer needs the browser database; the module is resolved next to this script.
    import(new URL('../modules/themes/chatBackground.js', script.src).href)
      .then(function (m) { return m.applyChatBackground(theme); })
      .catch(function (e) { console.error('[Theme] Fondo de chat:', e); });
  }
})();
