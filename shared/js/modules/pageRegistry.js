// Every page of the interface, one record each, found by its exact file name (never by a part of
// the path, so "watch.html" and "live_watch.html" are two pages).
//
//   file        the document's file name in shared/
//   start       "shell": the document loads js/app.js, which guards it and starts `module`
//               "entry": the same, for the sign-in pages (open without a session)
//               "own":   the document starts `module` itself and does not load the shell
//   module      the page module, js/modules/pages/<module>.js
//   entry       that module's entry function (null: the module runs when it is loaded)
//   namespaces  the page's translation namespaces; for shell and entry pages the shell loads them
//               (with "common", and "shell" for shell pages) before the entry runs
//   roles       roles that may open the page (absent: anyone signed in)
//   embeddable  whether the page, opened in a frame with `embed`, starts its module there
//   planned     no document yet: the shell already applies the record's rules to the address
//   (module null: the page will start itself; the shell only guards it)

export const MODERATORS = Object.freeze(['admin', 'moderator', 'mod']);
const ADMIN = ['admin'];
const camel = (name) => name.replace(/_([a-z])/g, (_, c) => c.toUpperCase());

export const PAGES = Object.freeze([
  { file: 'index.html', start: 'entry', module: 'index', entry: 'initIndexPage', namespaces: ['index', 'auth'] },
  { file: 'register.html', start: 'entry', module: 'register', entry: 'initRegisterPage', namespaces: ['register', 'auth'] },
  { file: 'home.html', start: 'shell', module: 'home', entry: 'initHomePage', namespaces: ['home'] },
  { file: 'chat.html', start: 'shell', module: 'chat', entry: 'initChatPage', namespaces: ['chat'], embeddable: true },
  { file: 'chat_list.html', start: 'shell', module: 'chatList', entry: 'initChatListPage', namespaces: ['chat_list'], embeddable: true },
  { file: 'chat_master.html', start: 'shell', module: 'chatMaster', entry: 'initChatMasterPage', namespaces: ['chat_master'] },
  { file: 'themes.html', start: 'shell', module: 'themes', entry: 'initThemesPage', namespaces: ['themes', 'themeManager'] },
  { file: 'categorize_apps.html', start: 'shell', module: 'categorizeApps', entry: 'initCategorizeAppsPage', namespaces: ['categorize_apps'] },
  { file: 'pet.html', start: 'own', module: 'pet', entry: 'initPetPage', namespaces: ['pet'] },
  { file: 'banned.html', start: 'own', module: 'banned', entry: 'initBannedPage', namespaces: [] },
  { file: 'comments.html', start: 'shell', module: 'comments', entry: 'initCommentsPage', namespaces: ['comments', 'post_card'] },
  { file: 'create_post.html', start: 'shell', module: 'createPost', entry: 'initCreatePostPage', namespaces: ['create_post'] },
  // Planned pages: links and role rules already point at them; the document and module follow.
  ...[
    ['user_profile', 'initUserProfilePage'],
    ['profile', 'initProfilePage'], ['followers_list', 'initFollowersListPage'], ['search', 'initSearchPage'],
    ['music_detail', 'initMusicDetailPage'], ['settings', 'initSettingsPage'],
    ['bot_list', 'initBotListPage', { roles: ADMIN }], ['bot_manager', 'initBotManagerPage', { roles: ADMIN }],
    ['badge_manager', 'initBadgeManagerPage', { roles: ADMIN }], ['moderation', 'initModerationPage', { roles: MODERATORS }],
    ['video_feed', 'initVideoFeedPage'], ['group_info', 'initGroupInfoPage', { embeddable: true }],
    ['bot_factory', 'initBotFactoryPage'], ['bot_editor', 'initBotEditorPage'], ['admin_shop_upload', 'initAdminShopUpload'],
    ['shop', 'initShopPage'], ['stream_stats', null], ['live_watch', null, { module: null }],
    ['game_communities', null, { module: null }],
  ].map(([name, entry, extra]) => ({ file: `${name}.html`, start: 'shell', module: camel(name), entry, namespaces: [name], planned: true, ...extra })),
].map((page) => Object.freeze({ roles: null, embeddable: false, planned: false, ...page })));

/** The file name of a path or address: its last segment without query or fragment; "index.html" for a folder. */
export function fileOf(path) {
  const clean = String(path ?? '').split(/[?#]/)[0];
  return clean.split('/').pop() || 'index.html';
}

/** The record of the page at `path` (compared by exact file name), or null. */
export function pageFor(path, pages = PAGES) {
  const file = fileOf(path);
  return pages.find((page) => page.file === file) || null;
}
