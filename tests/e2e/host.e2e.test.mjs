// The pages inside the real desktop host (WebKitGTK under Xvfb, driven by WebDriver) against the
// real server: the platform facade is the desktop one, and a cold start with a deep link lands
// on the linked page before anything else runs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { missingHostRequirement, hostWithServer, eventually } from './helpers/host.mjs';
import { missingRequirement } from './helpers/browser.mjs';

const skip = missingHostRequirement() || missingRequirement();
if (skip) console.log(`# host end-to-end tests skipped: ${skip}`);

const world = hostWithServer(skip);
const openHost = world.openHost;

test('inside the host the facade is the desktop one and the host answers its version', { skip }, async () => {
  const host = await openHost();
  try {
    await eventually(() => host.execute('return Boolean(window.Platform)'), 'the platform facade');
    assert.deepEqual(await host.execute('return [Platform.name, Platform.isDesktop, Platform.version]'), ['desktop', true, '1.0.0']);
    const info = await host.executeAsync('const done = arguments[arguments.length - 1]; Platform.app.getInfo().then(done, (e) => done(String(e)));');
    assert.deepEqual(info, { name: 'Zephyrnest', version: '1.0.4', platform: 'desktop' });
    // Leave a session behind for the next start of the host.
    await host.execute('localStorage.setItem("authToken", arguments[0]); localStorage.removeItem("app_last_visited_path");', [world.user.token]);
  } finally {
    await host.stop();
  }
});

test('a cold start with a deep link lands on the linked page', { skip }, async () => {
  const host = await openHost(['zephyrnest://open/chat.html/?groupId=5']);
  try {
    const url = await host.waitForUrl((u) => new URL(u).pathname === '/chat.html');
    assert.equal(new URL(url).search, '?groupId=5');
    // The shell accepted the page for the stored session and recorded it as the last one.
    await eventually(async () => (await host.execute('return localStorage.getItem("app_last_visited_path")')) === 'chat.html?groupId=5', 'the page to be recorded');
    const link = await host.executeAsync('const done = arguments[arguments.length - 1]; window.__ZEPHYRNEST__.invoke("get_initial_deep_link", {}).then(done, (e) => done(String(e)));');
    assert.equal(link, null, 'the link is handed over once');
  } finally {
    await host.stop();
  }
});
