// Usernames show what they are: invisible and format characters are refused, and so is a name that
// looks like an existing one (same confusable skeleton, any case).
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer } from '../helpers/server.mjs';

describe('usernames', () => {
  let server;
  before(async () => {
    server = await startServer();
    await server.registerUser({ email: 'bob@example.com', username: 'bob' });
    await server.registerUser({ email: 'paypal@example.com', username: 'paypal' });
    await server.registerUser({ email: 'mario@example.com', username: 'mario' });
  });
  after(async () => { await server?.stop(); });

  async function register(username) {
    const email = `u${Math.random().toString(36).slice(2, 10)}@example.com`;
    await server.api('/api/auth/send-verification', { body: { email } });
    const code = await server.lastCode(email);
    return server.api('/api/auth/register', {
      body: { email, password: 'Secreto1!', code, username, acceptedTermsAt: new Date().toISOString() },
    });
  }

  test('invisible, format and separator characters are refused', async () => {
    const cases = {
      'right-to-left override': 'ana\u202Eeil',
      'zero-width space': 'b\u200Bob',
      'zero-width joiner': 'ana\u200Dmaria',
      'byte order mark': '\uFEFFcarla',
      'Hangul filler': 'dan\u3164i',
      'Hangul jamo filler': 'eva\u115Flu',
      'line separator': 'fer\u2028nando',
      'paragraph separator': 'gil\u2029berto',
      'tag characters': 'hugo\u{E0041}\u{E0042}',
      'no-break space': 'ines\u00A0luz',
      'soft hyphen': 'ju\u00ADlia',
    };
    for (const [what, name] of Object.entries(cases)) {
      const res = await register(name);
      assert.deepEqual([res.status, res.body.code], [400, 'INVALID_USERNAME'], what);
    }
  });

  test('a name that looks like an existing one is refused; other alphabets are welcome', async () => {
    const lookalikes = {
      'Cyrillic letters': 'Ьоb', 'Greek omicron': 'bοb', 'upper case': 'BOB', 'capital I for l': 'paypaI',
      'Cyrillic a': 'pаypаl', 'rn for m': 'rnario', 'case and look-alike': 'PАYPАL',
    };
    for (const [what, name] of Object.entries(lookalikes)) {
      const res = await register(name);
      assert.equal(res.status, 409, `${what}: ${res.text}`);
      assert.ok(['USERNAME_TAKEN', 'USERNAME_CONFUSABLE'].includes(res.body.code), what);
    }
    for (const name of ['Ñandú', 'Σοφία', 'Иван', '李小龍', 'bobby']) {
      const res = await register(name);
      assert.equal(res.status, 200, `${name}: ${res.text}`);
    }
  });
});
