// The chat master's frame addresses from "chat:open" payloads, which come from other documents.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readOpenPayload, conversationUrl, infoUrl } from '../../shared/js/modules/chatMaster/frameUrls.js';

test('payloads and the frames they open', () => {
  const cases = [
    [{ id: '12', type: 'user', scrollTo: 340 }, 'chat.html?embed=1&userId=12&scrollTo=340', 'group_info.html?embed=1&userId=12'],
    [{ id: 7, type: 'group', scrollTo: 0 }, 'chat.html?embed=1&groupId=7', 'group_info.html?embed=1&groupId=7'],
    [{ id: '7', type: 'group' }, 'chat.html?embed=1&groupId=7', 'group_info.html?embed=1&groupId=7'],
    [{ id: '7', type: 'user', scrollTo: '5&userId=9' }, 'chat.html?embed=1&userId=7', 'group_info.html?embed=1&userId=7'],
  ];
  for (const [payload, chat, info] of cases) {
    const target = readOpenPayload(payload);
    assert.equal(conversationUrl(target), chat);
    assert.equal(infoUrl(target), info);
  }
});

test('payloads that open nothing', () => {
  const bad = [null, 'chat', {}, { id: '0', type: 'user' }, { id: '-3', type: 'user' }, { id: '7', type: 'admin' },
    { id: '7&groupId=1', type: 'user' }, { id: '../x', type: 'group' }, { id: '7', type: 'constructor' }, { id: '1e3', type: 'user' }];
  for (const payload of bad) assert.equal(readOpenPayload(payload), null, JSON.stringify(payload));
});
