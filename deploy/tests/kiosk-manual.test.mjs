// VexoKiosk(1) against the kiosk's code: every message that a log statement of the host or the
// shell writes above debug level has an entry in the manual page's list of messages that holds
// all its texts, so that a new or reworded message cannot go undescribed. The texts are the string
// literals of each statement (a message built by a helper outside the statement is checked where
// that helper logs it). And every member of the package's settings file heads a paragraph of its
// own under SETTINGS.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const MANUAL = join(ROOT, 'deploy', 'kiosk', 'VexoKiosk.1');

// The text from start up to the bracket that closes the one open at start (or up to the ";" that
// ends the statement, for C++ stream statements), with string literals and comments skipped.
function statementEnd(source, start, closing) {
    let depth = 0;
    for (let i = start; i < source.length; ++i) {
        const c = source[i];
        if (c === '"' || c === '\'') {
            for (++i; source[i] !== c; ++i)
                if (source[i] === '\\')
                    ++i;
        } else if (c === '(') {
            ++depth;
        } else if (c === ')') {
            --depth;
            if (closing === ')' && depth === 0)
                return i + 1;
        } else if (c === ';' && closing === ';' && depth === 0) {
            return i;
        }
    }
    throw new Error(`unterminated statement at ${source.slice(start, start + 60)}`);
}

// The string literals of a piece of code, escapes resolved, adjacent ones (C++) joined, each split
// at the placeholders of QString::arg and printf; a literal compared with (link === "lost") is no
// text of the message.
function literals(code) {
    const texts = [];
    let end = -1;
    for (const match of code.matchAll(/"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'/g)) {
        if (/[!=]==?\s*$/.test(code.slice(0, match.index)) || /^\s*[!=]==?/.test(code.slice(match.index + match[0].length)))
            continue;
        const text = (match[1] ?? match[2]).replace(/\\(.)/g, (escape, c) => ({ n: '\n', t: '\t' })[c] ?? c);
        if (end >= 0 && /^\s*$/.test(code.slice(end, match.index)))
            texts[texts.length - 1] += text;
        else
            texts.push(text);
        end = match.index + match[0].length;
    }
    return texts.flatMap((text) => text.split(/%(?:\d|l{0,2}[sdiuxf])/))
        .map((text) => text.trim().replace(/\s+/g, ' ')).filter((text) => /[A-Za-z]/.test(text));
}

// The top-level arguments of a call's argument text "(a, b, c)".
function callArguments(call) {
    const args = [];
    let depth = 0;
    let from = 1;
    for (let i = 0; i < call.length; ++i) {
        const c = call[i];
        if (c === '"' || c === '\'') {
            for (++i; call[i] !== c; ++i)
                if (call[i] === '\\')
                    ++i;
        } else if ('([{'.includes(c)) {
            ++depth;
        } else if (')]}'.includes(c)) {
            if (--depth === 0)
                args.push(call.slice(from, i));
        } else if (c === ',' && depth === 1) {
            args.push(call.slice(from, i));
            from = i + 1;
        }
    }
    return args.map((arg) => arg.trim());
}

// Shell documents and scripts: Log.write(level, tag, message), or the write of an object that
// passes lines on to it (such as pageLog.write), at any level but Log.DEBUG; the texts of the
// message.
function shellMessages(source) {
    const messages = [];
    for (const match of source.matchAll(/\b\w*Log\.write\s*\(/g)) {
        const open = match.index + match[0].length - 1;
        const [level, , ...message] = callArguments(source.slice(open, statementEnd(source, open, ')')));
        if (level !== 'Log.DEBUG')
            messages.push({ at: match.index, texts: literals(message.join(',')) });
    }
    return messages;
}

// Host sources: the warning, information and critical lines, streamed or printf-style.
function hostMessages(source) {
    const messages = [];
    for (const match of source.matchAll(/\bq(?:C?(?:Warning|Info|Critical))\s*\(/g))
        messages.push({ at: match.index, texts: literals(source.slice(match.index, statementEnd(source, match.index, ';'))) });
    return messages;
}

function sources(folder, pattern) {
    return readdirSync(join(ROOT, folder)).filter((name) => pattern.test(name)).map((name) => join(folder, name));
}

// The entries of a manual page's message list (its DIAGNOSTICS section), each as one line of text:
// the tag of a .TP and the tags of the .TQ that follow it, as groff renders them (no hyphenation,
// no line breaks, blanks collapsed).
function messageEntries(source) {
    const start = source.indexOf('\n.SH DIAGNOSTICS\n');
    const end = source.indexOf('\n.SH ', start + 1);
    const lines = source.slice(start, end < 0 ? undefined : end).split('\n');
    const tags = [];
    for (let i = 0; i + 1 < lines.length; ++i) {
        if (lines[i] === '.TP')
            tags.push([lines[i + 1]]);
        else if (lines[i] === '.TQ')
            tags.at(-1).push(lines[i + 1]);
    }
    const page = ['.TH ENTRIES 1', ...tags.flatMap((entry) => ['.PP', 'ENTRY-START', ...entry, 'ENTRY-END'])].join('\n');
    const text = execFileSync('groff', ['-man', '-Tutf8', '-rHY=0', '-rLL=30000n', '-P-cbou'], { input: page, encoding: 'utf8' });
    return [...text.replace(/\s+/g, ' ').matchAll(/ENTRY-START (.*?) ?ENTRY-END/g)].map((match) => match[1]);
}

// Whether one entry holds every text of a message.
function isDescribed(texts, entries) {
    return entries.some((entry) => texts.every((text) => entry.includes(text)));
}

test('the messages are found in the code as its statements write them', () => {
    const cases = [
        [shellMessages, 'Log.write(Log.WARN, tag, "No bridge for " + origin + ", (kept)");', [['No bridge for', ', (kept)']]],
        [shellMessages, 'Log.write(Log.DEBUG, tag, "Url: " + url);', []],
        [shellMessages, 'pageLog.write(levels[level] ?? Log.DEBUG, tag, "LineNumber: " + n);', [['LineNumber:']]],
        [shellMessages, 'Log.write(level, appView.tag("view.onLoadingChanged"), "Loaded" + (n > 0 ? " after " + n : ""));',
            [['Loaded', 'after']]],
        [shellMessages, 'Log.write(Log.ERROR, tag, "a \\"quoted\\" word" + f(x, "y)"));', [['a "quoted" word', 'y)']]],
        [shellMessages, 'Log.write(Log.INFO, tag, (link === "lost" ? "Reconnected" : "Connected") + " to it" + (n !== "" ? n : ""));',
            [['Reconnected', 'Connected', 'to it']]],
        [hostMessages,
            'qCWarning(lcHost).noquote() << setting << path\n    << "cannot be read:" << error; qCDebug(lcHost) << "Got args: ";',
                [['cannot be read:']]],
        [hostMessages, 'qWarning() << QStringLiteral("still runs after %1 ms").arg(wait);', [['still runs after', 'ms']]],
        [hostMessages, 'qCInfo(lcHost).noquote() << "Command" << name << "works again";', [['Command', 'works again']]],
        [hostMessages, 'qCWarning(lcHost, "Cannot tell the status "\n    "through X: %s", strerror(errno));',
            [['Cannot tell the status through X:']]],
    ];
    for (const [find, code, expected] of cases)
        assert.deepEqual(find(code).map((message) => message.texts), expected, code);
});

test('a message is described by an entry of the list that holds all its texts', () => {
    const page = [
        '.TH T 1', '.SH DIAGNOSTICS', 'Each outcome is said once, until the command works again:',
        '.TP', '.BI "Command " name " cannot start: " reason', '.TQ', '.BI "Command " name " exited with status " n',
        'The command failed.', '.TP', '.BI "Command " name " works again"', 'After a failure.', '.SH SEE ALSO', '.TP', 'works again',
    ].join('\n');
    const entries = messageEntries(page);
    assert.deepEqual(entries, ['Command name cannot start: reason Command name exited with status n', 'Command name works again']);
    assert.equal(isDescribed(['Command', 'works again'], entries), true);
    assert.equal(isDescribed(['Command', 'exited with status'], entries), true);
    assert.equal(isDescribed(['Command', 'works again'], entries.slice(0, 1)), false, 'its words are in the page, not in one entry');
});

test('VexoKiosk(1) lists every message that the kiosk logs above debug level', () => {
    const entries = messageEntries(readFileSync(MANUAL, 'utf8'));
    const missing = [];
    const files = [
        ...sources('kiosk/host', /\.cpp$/).map((file) => [file, hostMessages]),
        ...sources('kiosk/shell', /\.(qml|js)$/).map((file) => [file, shellMessages]),
    ];
    for (const [file, find] of files) {
        const source = readFileSync(join(ROOT, file), 'utf8');
        for (const { at, texts } of find(source)) {
            if (!isDescribed(texts, entries))
                missing.push(`${file}:${source.slice(0, at).split('\n').length}: ${JSON.stringify(texts)}`);
        }
    }
    assert.deepEqual(missing, [], 'messages without an entry of their own in deploy/kiosk/VexoKiosk.1');
});

test('each member of the package\'s settings file heads a paragraph of VexoKiosk(1)', () => {
    const rendered = execFileSync('groff', ['-man', '-Tutf8', '-rHY=0', '-P-cbou', MANUAL], { encoding: 'utf8' });
    const settings = rendered.slice(rendered.indexOf('\nSETTINGS\n'), rendered.indexOf('\nTHE DIRECTOR\n'));
    const members = Object.keys(JSON.parse(readFileSync(join(ROOT, 'deploy', 'kiosk', 'settings.json'), 'utf8')));
    // A paragraph's tag stands alone on its line at the section's first indentation: "       name (type)".
    const headed = members.filter((member) => new RegExp(`^ {7}(\\w+, )*${member}(, \\w+)* \\(`, 'm').test(settings));
    assert.deepEqual(headed, members);
});
