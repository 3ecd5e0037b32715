import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom, importFresh } from './helpers/dom.mjs';
import { installFakeLocation, recordTimers, scriptedFetch } from './helpers/doubles.mjs';

installDom();
const realFetch = globalThis.fetch;
let timers;
beforeEach(() => {
  localStorage.clear();
  installFakeLocation();
  timers = recordTimers();
});
afterEach(() => {
  timers.restore();
  globalThis.fetch = realFetch;
});

const ME = { success: true, data: { userId: 42, id: 42, username: 'ana' } };
const cases = [
  { name: 'no token: null without a request', token: null, script: [{ body: JSON.stringify(ME) }], requests: 0, user: null, tokenAfter: null },
  { name: 'a confirmed session is held and asked for only once', token: 't', script: [{ body: JSON.stringify(ME) }], requests: 1, user: ME.data, tokenAfter: 't', twice: true },
  { name: 'success false: null, nothing held, token kept', token: 't', script: [{ body: '{"success":false}' }], requests: 1, user: null, tokenAfter: 't' },
  { name: 'backend unreachable: null after the retries, token kept', token: 't', script: [{ throws: new TypeError('Failed to fetch') }], requests: 3, user: null, tokenAfter: 't' },
  { name: '5xx after the retries is temporary: token kept', token: 't', script: [{ status: 503, body: '' }], requests: 3, user: null, tokenAfter: 't' },
  { name: '401 ends the session', token: 't', script: [{ status: 401, body: '{"message":"Token inválido"}' }], requests: 1, user: null, tokenAfter: null },
  { name: '403 ends the session', token: 't', script: [{ status: 403, body: '{}' }], requests: 1, user: null, tokenAfter: null },
];

for (const c of cases) {
  test(`fetchCurrentUser: ${c.name}`, async () => {
    if (c.token) localStorage.setItem('authToken', c.token);
    const fake = scriptedFetch(c.script);
    globalThis.fetch = fake.fetch;
    const state = await importFresh('js/modules/state.js');
    const user = await state.fetchCurrentUser();
    if (c.twice) assert.equal(await state.fetchCurrentUser(), user);
    assert.deepEqual(user, c.user);
    assert.equal(fake.calls.length, c.requests);
    assert.equal(localStorage.getItem('authToken'), c.tokenAfter);
    assert.deepEqual(state.getCurrentUser(), c.user);
    assert.equal(state.getCurrentUserId(), c.user ? c.user.userId : null);
  });
}

test('fetchCurrentUser forgets the held record once the token is gone', async () => {
  localStorage.setItem('authToken', 't');
  globalThis.fetch = scriptedFetch([{ body: JSON.stringify(ME) }]).fetch;
  const state = await importFresh('js/modules/state.js');
  await state.fetchCurrentUser();
  localStorage.removeItem('authToken');
  assert.equal(await state.fetchCurrentUser(), null);
  assert.equal(state.getCurrentUserId(), null);
});
