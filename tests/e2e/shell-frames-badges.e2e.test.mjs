// The shell on the real server's pages in Chromium: the own avatar frame around the side menu's
// avatar (and none for a frame address an image must not load), and the badge dialog for a badge
// granted while away (marked seen on the server when it is closed) or while the page is open.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowserEnv, missingRequirement, waitForText } from './helpers/browser.mjs';
import { sql } from '../server/features/chat-fixture.mjs';

const skip = missingRequirement();
let env;

async function openHome(user) {
  const page = await env.newPage();
  await env.seedStorage(page, { authToken: user.token });
  await page.goto(env.url('home.html'));
  await page.waitForFunction(() => !document.body.classList.contains('is-booting') && document.querySelector('#side-menu-avatar'));
  return page;
}

const quote = (text) => `'${String(text).replace(/'/g, "''")}'`;

describe('shell frames and badges in Chromium', { skip }, () => {
  before(async () => {
    env = await startBrowserEnv();
  });
  after(() => env?.stop());

  test('the own frame surrounds the menu avatar; an unsafe frame address draws none', async () => {
    const cases = [
      ['/assets/images/logo.svg', `${env.server.origin}/app/assets/images/logo.svg`],
      [`${env.server.origin}/assets/images/logo.svg`, `${env.server.origin}/assets/images/logo.svg`],
      ['javascript:alert(1)', null],
    ];
    for (const [stored, expected] of cases) {
      const user = await env.server.registerUser();
      await sql(env.server, `UPDATE users SET equipped_frame = ${quote(stored)} WHERE id = ${Number(user.userId)}`);
      const page = await openHome(user);
      await page.waitForFunction(() => document.querySelector('#side-menu-avatar')?.dataset.frameUrl);
      // A probe avatar added now is framed only after the menu avatar's change was dealt with.
      await page.evaluate(() => {
        const probe = document.createElement('img');
        probe.className = 'member-avatar';
        probe.id = 'probe';
        probe.setAttribute('data-frame-url', '/assets/images/logo.svg');
        document.querySelector('main').append(probe);
      });
      await page.waitForSelector('.avatar-frame-wrap > #probe', { state: 'attached' });
      const frame = await page.$eval('#side-menu-avatar', (a) => a.parentElement.querySelector(':scope > img.avatar-frame')?.getAttribute('src') ?? null);
      assert.equal(frame, expected, stored);
      await page.context().close();
    }
  });

  test('a badge granted while away is shown once; closing it marks it seen on the server', async () => {
    const user = await env.server.registerUser();
    const [{ id: badgeId }] = await sql(env.server, `INSERT INTO badges (name, description, image_url, created_at) VALUES ('<i>Veterano</i>', '', '/assets/images/logo.svg', 0) RETURNING id`);
    await sql(env.server, `INSERT INTO user_badges (user_id, badge_id, granted_at) VALUES (${Number(user.userId)}, ${Number(badgeId)}, 0)`);
    const page = await openHome(user);
    assert.equal(await waitForText(page, '.badge-modal .badge-modal-name', '<i>Veterano</i>'), '<i>Veterano</i>');
    assert.equal(await page.$('.badge-modal i'), null);
    assert.equal(await page.$eval('.badge-modal-image', (i) => i.getAttribute('src')), `${env.server.origin}/app/assets/images/logo.svg`);
    const marked = page.waitForResponse((r) => r.url().endsWith('/api/badges/mark-seen') && r.request().method() === 'POST');
    await page.click('.badge-modal button');
    assert.equal((await marked).status(), 200);
    assert.equal(await page.isVisible('.badge-modal'), false);
    assert.deepEqual(await sql(env.server, `SELECT is_seen FROM user_badges WHERE user_id = ${Number(user.userId)}`), [{ is_seen: 1 }]);
    const again = await env.server.api('/api/badges/unseen', { token: user.token });
    assert.deepEqual(again.body?.badges, [], 'the next page finds nothing new');
    await page.context().close();
  });

  test('a badge granted while the page is open is shown at once', async () => {
    const user = await env.server.registerUser();
    const page = await env.newPage();
    await env.seedStorage(page, { authToken: user.token });
    // The listener is in place once the page has asked for unseen badges.
    const asked = page.waitForResponse((r) => r.url().endsWith('/api/badges/unseen'));
    await page.goto(env.url('home.html'));
    await (await asked).finished();
    const [{ id: badgeId }] = await sql(env.server, `INSERT INTO badges (name, description, image_url, created_at) VALUES ('Constante', '', '/assets/images/logo.svg', 0) RETURNING id`);
    const badge = JSON.stringify([{ id: badgeId, name: 'Constante', description: '', image_url: '/assets/images/logo.svg' }]);
    await sql(env.server, `INSERT INTO user_badges (user_id, badge_id, granted_at) VALUES (${Number(user.userId)}, ${Number(badgeId)}, 0)`);
    await sql(env.server, `INSERT INTO event_outbox (user_id, event, args_json, created_at) VALUES (${Number(user.userId)}, 'badge_unlocked', ${quote(badge)}, 0)`);
    assert.equal(await waitForText(page, '.badge-modal .badge-modal-name', 'Constante'), 'Constante');
    assert.equal(await page.isVisible('.badge-modal'), true);
    await page.context().close();
  });
});
