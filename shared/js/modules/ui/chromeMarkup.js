// The shared chrome (top bar, side menu, friends sidebar) placed into a page's
// `<div id="app-chrome"></div>`. Static trusted markup: user data is filled in later as text.
const TOP_BAR = `
<header class="top-bar" id="top-bar">
  <div class="top-bar-start">
    <button type="button" class="icon-btn" id="menu-toggle-btn" data-icon="menu" data-i18n-aria-label="shell_menu_open" aria-label="Abrir menú"></button>
    <a class="top-bar-logo" href="home.html"><img src="assets/images/logo.svg" alt=""><span>Zephyrnest</span></a>
    <a class="icon-btn" href="search.html" data-icon="search" data-i18n-aria-label="shell_search" aria-label="Buscar"></a>
  </div>
  <nav class="top-bar-nav" aria-label="Principal">
    <a class="nav-item" href="home.html" data-icon="home" data-page="home"><span data-i18n="shell_nav_home">Inicio</span></a>
    <a class="nav-item" href="video_feed.html" data-icon="live" data-page="video_feed"><span data-i18n="shell_nav_live">En vivo</span></a>
    <a class="nav-item" href="create_post.html" data-icon="publish" data-page="create_post"><span data-i18n="shell_nav_publish">Publicar</span></a>
    <a class="nav-item" href="game_communities.html" data-icon="games" data-page="game_communities"><span data-i18n="shell_nav_games">Juegos</span></a>
    <a class="nav-item" href="chat_list.html" data-icon="chat" data-page="chat_list"><span data-i18n="shell_nav_chat">Chat</span></a>
  </nav>
  <div class="top-bar-end">
    <a class="icon-btn" href="shop.html" data-icon="shop" data-i18n-aria-label="shell_shop" aria-label="Tienda"></a>
    <div class="notification-wrap">
      <button type="button" class="icon-btn" id="notification-bell-btn" data-icon="bell" aria-expanded="false" data-i18n-aria-label="shell_notifications" aria-label="Notificaciones">
        <span class="notification-badge" id="notification-badge" hidden></span>
      </button>
      <div class="notification-panel" id="notification-panel">
        <h2 class="notification-title" data-i18n="shell_notifications">Notificaciones</h2>
        <ul class="notification-list" id="notification-list"></ul>
      </div>
    </div>
    <button type="button" class="icon-btn" id="friends-toggle-btn" data-icon="friends" data-i18n-aria-label="shell_friends" aria-label="Amigos"></button>
  </div>
</header>`;

const SIDE_MENU = `
<div class="side-menu-overlay" id="side-menu-overlay"></div>
<aside class="side-menu" id="side-menu" aria-label="Menú">
  <div class="side-menu-header" id="side-menu-header">
    <a class="side-menu-user" id="side-menu-profile-link" href="user_profile.html">
      <img class="side-menu-avatar" id="side-menu-avatar" alt="">
      <span class="side-menu-name" id="side-menu-username">Usuario</span>
    </a>
    <div class="side-menu-level">
      <span id="side-menu-level">Lvl. 1</span>
      <div class="side-menu-progress"><div class="side-menu-progress-bar" id="side-menu-progress"></div></div>
    </div>
    <div class="side-menu-quick">
      <a class="side-menu-chip" id="side-menu-missions" href="missions.html" data-icon="missions"><span data-i18n="shell_missions">Misiones</span><span class="missions-dot" id="missions-dot" hidden></span></a>
      <a class="side-menu-chip" id="side-menu-coins" href="shop.html"><span aria-hidden="true">🪙</span><span id="side-menu-coin-balance">0</span></a>
    </div>
  </div>
  <nav class="side-menu-entries">
    <a class="side-menu-entry" href="stream_stats.html" data-icon="statistics"><span data-i18n="shell_menu_statistics">Estadísticas</span></a>
    <a class="side-menu-entry" href="settings.html" data-icon="settings"><span data-i18n="shell_menu_settings">Configuración</span></a>
    <a class="side-menu-entry" href="themes.html" data-icon="themes"><span data-i18n="shell_menu_themes">Temas</span></a>
    <a class="side-menu-entry" href="categorize_apps.html" data-icon="categorize"><span data-i18n="shell_menu_categorize">Categorizar Apps</span></a>
    <a class="side-menu-entry" href="profile.html" data-icon="profile"><span data-i18n="shell_menu_profile">Editar perfil</span></a>
    <a class="side-menu-entry" href="pet.html" data-icon="pet"><span data-i18n="shell_menu_pet">Mi mascota</span></a>
    <a class="side-menu-entry" href="bot_list.html" data-icon="bots" data-roles="admin" hidden><span data-i18n="shell_menu_bots">Gestionar bots</span></a>
    <a class="side-menu-entry" href="badge_manager.html" data-icon="badges" data-roles="admin" hidden><span data-i18n="shell_menu_badges">Gestionar insignias</span></a>
    <a class="side-menu-entry" href="moderation.html" data-icon="shield" data-roles="admin moderator mod" hidden><span data-i18n="shell_menu_moderation">Moderación</span></a>
    <a class="side-menu-entry" href="bot_factory.html" data-icon="factory"><span data-i18n="shell_menu_bot_factory">Fábrica de bots</span></a>
    <button type="button" class="side-menu-entry side-menu-logout" id="logout-btn" data-icon="logout"><span data-i18n="shell_menu_logout">Cerrar sesión</span></button>
  </nav>
</aside>`;

const FRIENDS_SIDEBAR = `
<div class="friends-overlay" id="friends-overlay"></div>
<aside class="friends-sidebar" id="friends-sidebar" aria-label="Amigos">
  <h2 class="friends-title" data-i18n="shell_friends">Amigos</h2>
  <ul class="friends-list" id="friends-list"></ul>
</aside>`;

/** Fills the page's chrome placeholder, if it has one. */
export function mountChrome(doc = document) {
  const host = doc.getElementById('app-chrome');
  if (!host || host.childElementCount) return false;
  host.innerHTML = TOP_BAR + SIDE_MENU + FRIENDS_SIDEBAR;
  return true;
}
