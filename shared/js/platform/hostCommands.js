// Every command of the desktop host, by the exact name the host registers it under. Pages call
// the host only through these names; the host's build reads this file to generate its own list
// (one `key: 'name',` entry per line), so both sides always agree.
export const HostCommand = Object.freeze({
  getAppInfo: 'get_app_info',
  getDeviceInfo: 'get_device_info',
  exitApp: 'exit_app',
  getInitialDeepLink: 'get_initial_deep_link',
  startGameDetector: 'start_game_detector',
  stopGameDetector: 'stop_game_detector',
  getCurrentGame: 'get_current_game',
  getAppIcon: 'get_app_icon',
  clipboardWriteText: 'plugin:clipboard|write_text',
  notificationNotify: 'plugin:notification|notify',
  notificationRequestPermission: 'plugin:notification|request_permission',
  notificationPermissionState: 'plugin:notification|permission_state',
  notificationIsPermissionGranted: 'plugin:notification|is_permission_granted',
});
