// Mail through a configured SMTP server: the server delivers the code by SMTP (libcurl) and keeps
// no development outbox. The SMTP server here is a minimal fake that records what it receives.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { startServer } from '../helpers/server.mjs';

// Speaks just enough SMTP for one client: greeting, EHLO/HELO, MAIL, RCPT, DATA, QUIT.
function fakeSmtp() {
  const messages = [];
  const waiters = [];
  const server = net.createServer((sock) => {
    let buffer = '';
    let inData = false;
    let current = { from: '', to: [], data: '' };
    sock.setEncoding('utf8');
    sock.write('220 fake.smtp ESMTP\r\n');
    sock.on('data', (chunk) => {
      buffer += chunk;
      for (;;) {
        if (inData) {
          const end = buffer.indexOf('\r\n.\r\n');
          if (end < 0) return;
          current.data = buffer.slice(0, end);
          buffer = buffer.slice(end + 5);
          inData = false;
          messages.push(current);
          waiters.splice(0).forEach((w) => w());
          current = { from: '', to: [], data: '' };
          sock.write('250 queued\r\n');
          continue;
        }
        const nl = buffer.indexOf('\r\n');
        if (nl < 0) return;
        const line = buffer.slice(0, nl);
        buffer = buffer.slice(nl + 2);
        const verb = line.slice(0, 4).toUpperCase();
        if (verb === 'EHLO' || verb === 'HELO') sock.write('250 fake.smtp\r\n');
        else if (verb === 'MAIL') { current.from = line; sock.write('250 ok\r\n'); }
        else if (verb === 'RCPT') { current.to.push(line); sock.write('250 ok\r\n'); }
        else if (verb === 'DATA') { inData = true; sock.write('354 go on\r\n'); }
        else if (verb === 'QUIT') { sock.end('221 bye\r\n'); }
        else sock.write('250 ok\r\n');
      }
    });
  });
  return {
    messages,
    listen: () => new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port))),
    close: () => new Promise((resolve) => server.close(resolve)),
    nextMessage: () => new Promise((resolve) => waiters.push(() => resolve(messages.at(-1)))),
  };
}

describe('SMTP delivery', () => {
  let smtp;
  let server;
  before(async () => {
    smtp = fakeSmtp();
    const port = await smtp.listen();
    server = await startServer({ dev: false, config: { smtp: { url: `smtp://127.0.0.1:${port}`, from: 'hola@zephyrnest.test' } } });
  });
  after(async () => {
    await server?.stop();
    await smtp?.close();
  });

  test('the verification code goes out by SMTP, not to the outbox or the log', async () => {
    const arrived = smtp.nextMessage();
    const res = await server.api('/api/auth/send-verification', { body: { email: 'Luz@Example.com' } });
    assert.equal(res.status, 200, res.text);
    const mail = await arrived;
    assert.match(mail.from, /<hola@zephyrnest\.test>/);
    assert.deepEqual(mail.to.map((l) => l.match(/<(.*)>/)[1]), ['luz@example.com']);
    assert.match(mail.data, /^To: luz@example\.com\r$/m);
    assert.match(mail.data, /^Subject: =\?UTF-8\?B\?[A-Za-z0-9+/=]+\?=\r$/m);
    const subject = Buffer.from(mail.data.match(/^Subject: =\?UTF-8\?B\?(.*)\?=\r$/m)[1], 'base64').toString('utf8');
    assert.match(subject, /código/);
    const code = mail.data.match(/^\s+(\d{6})\r$/m)?.[1];
    assert.ok(code, mail.data);
    assert.equal(existsSync(path.join(server.dataDir, 'outbox.jsonl')), false);
    assert.ok(!server.logs().includes(code), 'without --dev the code is not logged');

    const reg = await server.api('/api/auth/register', {
      body: { email: 'luz@example.com', password: 'Secreto1!', code, username: 'Luz', acceptedTermsAt: new Date().toISOString() },
    });
    assert.equal(reg.status, 200, reg.text);
  });

  test('a subject or address cannot inject headers', async () => {
    const arrived = smtp.nextMessage();
    const res = await server.api('/api/auth/send-verification', { body: { email: 'x@example.com\r\nBcc: evil@example.com' } });
    assert.equal(res.status, 400, 'such an address is refused before any mail');
    await server.api('/api/auth/send-verification', { body: { email: 'ok@example.com' } });
    const mail = await arrived;
    assert.ok(!/^Bcc:/mi.test(mail.data));
  });
});
