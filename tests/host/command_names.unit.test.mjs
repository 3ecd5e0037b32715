// Every host command the pages (shared/) and the injected bridge (src/web/) invoke is one of the
// listed host commands (shared/js/platform/hostCommands.js). The host's own unit test checks that
// it registers exactly that list, so together they hold page and host to the same names.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join, relative, extname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { HostCommand } from '../../shared/js/platform/hostCommands.js';

const root = fileURLToPath(new URL('../../', import.meta.url));
const listed = new Set(Object.values(HostCommand));

function* sourceFiles(dir) {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
        const path = join(dir, entry.name);
        if (entry.isDirectory()) {
            if (entry.name !== 'libs' && entry.name !== 'node_modules') yield* sourceFiles(path);
        } else if (['.js', '.mjs', '.html'].includes(extname(entry.name))) {
            yield path;
        }
    }
}

// The first argument of every call of invoke(...) or invokeHost(...), as
// { line, kind: 'literal' | 'listed' | 'dynamic', value }. Function declarations and whole-line
// comments are no calls.
export function invokedCommands(source) {
    const found = [];
    const lines = source.split('\n');
    const call = /(?<!function\s+)\b(?:invoke|invokeHost)\s*\(\s*([^,)]*)/g;
    lines.forEach((text, index) => {
        if (/^\s*(\/\/|\*|\/\*)/.test(text)) return;
        for (const match of text.matchAll(call)) {
            const arg = match[1].trim();
            const literal = arg.match(/^(['"`])([^'"`$]*)\1$/);
            const member = arg.match(/^HostCommand\.(\w+)$/);
            if (literal) found.push({ line: index + 1, kind: 'literal', value: literal[2] });
            else if (member) found.push({ line: index + 1, kind: 'listed', value: member[1] });
            else found.push({ line: index + 1, kind: 'dynamic', value: arg });
        }
    });
    return found;
}

function allCalls() {
    const calls = [];
    for (const dir of ['shared', 'src/web']) {
        for (const path of sourceFiles(join(root, dir))) {
            const file = relative(root, path);
            for (const call of invokedCommands(readFileSync(path, 'utf8'))) calls.push({ file, ...call });
        }
    }
    return calls;
}

describe('host command names', () => {
    test('the scanner reads names, listed keys and forwarded names from call sites', () => {
        const cases = [
            { source: "await invokeHost('clipboard_write_text', { text });", want: [{ line: 1, kind: 'literal', value: 'clipboard_write_text' }] },
            { source: 'var link = await bridge.invoke("get_initial_deep_link", {});', want: [{ line: 1, kind: 'literal', value: 'get_initial_deep_link' }] },
            { source: 'return invokeHost(HostCommand.getAppIcon, { exePath });', want: [{ line: 1, kind: 'listed', value: 'getAppIcon' }] },
            { source: 'x;\nreturn invoke(command, args);', want: [{ line: 2, kind: 'dynamic', value: 'command' }] },
            { source: "writeText: (text) => invoke('plugin:clipboard|write_text', { text: String(text) }),", want: [{ line: 1, kind: 'literal', value: 'plugin:clipboard|write_text' }] },
            { source: 'function invoke(cmd, args = {}) {', want: [] },
            { source: '//   window.__ZEPHYRNEST__.invoke(cmd, args)', want: [] },
            { source: "if (typeof b?.invoke === 'function') return b.invoke.bind(b);", want: [] },
        ];
        for (const { source, want } of cases) assert.deepEqual(invokedCommands(source), want, source);
    });

    test('the list names each command once', () => {
        assert.equal(listed.size, Object.keys(HostCommand).length);
        assert.ok(Object.isFrozen(HostCommand));
    });

    test('every command the pages and the bridge invoke is a listed host command', () => {
        const calls = allCalls();
        assert.ok(calls.some((c) => c.file === 'shared/js/platform/desktop.js' && c.kind === 'listed'), 'desktop.js was scanned');
        assert.ok(calls.some((c) => c.file === 'src/web/bridge.js' && c.kind === 'literal'), 'bridge.js was scanned');
        const unknown = calls.filter(
            (c) => (c.kind === 'literal' && !listed.has(c.value)) || (c.kind === 'listed' && !Object.hasOwn(HostCommand, c.value)),
        );
        assert.deepEqual(unknown.map((c) => `${c.file}:${c.line} ${c.value}`), []);
    });

    test('names reach the host from a variable only through the platform facade', () => {
        // A new call with a computed name could not be checked: such calls go through invokeHost.
        const dynamic = allCalls().filter((c) => c.kind === 'dynamic');
        assert.deepEqual(dynamic.map((c) => `${c.file} ${c.value}`), ['shared/js/platform/desktop.js command']);
    });

    test('the clipboard fallback of the pages is the clipboard facility write-text command', () => {
        assert.equal(HostCommand.clipboardWriteText, 'plugin:clipboard|write_text');
        const desktop = invokedCommands(readFileSync(join(root, 'shared/js/platform/desktop.js'), 'utf8'));
        assert.ok(desktop.some((c) => c.kind === 'listed' && c.value === 'clipboardWriteText'));
    });
});
