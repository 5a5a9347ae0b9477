// The hosted pages' console lines, read from the kiosk's log for the console page. The log is
// read only when a page asks (with the console's state), from where the last reading ended; a
// log that grew by more than a reading takes is read from the end of the growth, and what was
// passed over is counted. A log that became shorter (a new kiosk) is read from its start.
//
// The view writes each console message of a page as one line:
//   [qml: ]<time> - VexoAppView::<application>: view.onJavaScriptConsoleMessage - * - <level> -
//   LineNumber: <n> Message: <message>

import fs from 'node:fs';
import { StringDecoder } from 'node:string_decoder';

const READ_LIMIT = 256 << 10;
// No line of the kiosk's is longer; a longer one is not kept while it grows.
const LINE_LIMIT = 64 << 10;
const KEPT = 200;
const MESSAGE_LENGTH = 2000;
const CONSOLE_LINE = new RegExp('^(?:qml: )?(\\S+) - VexoAppView::(.*?): view\\.onJavaScriptConsoleMessage - \\* - ' +
    '([A-Z]) - (?:LineNumber: (\\d+) )?Message: (.*)$');

class KioskLog {
    constructor(file) {
        this.file = file;
        this.offset = 0;
        this.partial = '';
        // Carries a character that one reading ends inside of over to the next.
        this.decoder = new StringDecoder('utf8');
        this.skippedBytes = 0;
        this.lines = [];
    }

    // The newest lines first: {time, app, level, lineNumber, message}.
    pageConsole() {
        this.read();
        return { lines: this.lines, skippedBytes: this.skippedBytes };
    }

    read() {
        let fd;
        try {
            fd = fs.openSync(this.file, 'r');
        } catch {
            return; // no kiosk yet
        }
        try {
            const { size } = fs.fstatSync(fd);
            if (size < this.offset) {
                this.offset = 0;
                this.partial = '';
                this.decoder = new StringDecoder('utf8');
            }
            if (size - this.offset > READ_LIMIT) {
                this.skippedBytes += size - READ_LIMIT - this.offset;
                this.offset = size - READ_LIMIT;
                this.partial = null; // the first line read is a part of one
                this.decoder = new StringDecoder('utf8');
            }
            const buffer = Buffer.alloc(size - this.offset);
            const length = fs.readSync(fd, buffer, 0, buffer.length, this.offset);
            this.offset += length;
            this.take(this.decoder.write(buffer.subarray(0, length)));
        } finally {
            fs.closeSync(fd);
        }
    }

    take(text) {
        const lines = text.split('\n');
        const last = lines.pop();
        if (lines.length === 0) {
            if (this.partial !== null) this.partial = this.partial.length > LINE_LIMIT ? null : this.partial + last;
            return;
        }
        lines[0] = this.partial === null ? '' : this.partial + lines[0];
        this.partial = last.length > LINE_LIMIT ? null : last;
        // Newest first, and only as many as are kept.
        const fresh = [];
        for (let i = lines.length - 1; i >= 0 && fresh.length < KEPT; i--) {
            const match = CONSOLE_LINE.exec(lines[i]);
            if (!match) continue;
            const [, time, app, level, lineNumber, message] = match;
            fresh.push({
                time,
                app,
                level,
                lineNumber: lineNumber === undefined ? null : Number(lineNumber),
                message: message.length > MESSAGE_LENGTH ? `${message.slice(0, MESSAGE_LENGTH)}… (${message.length} characters)` : message,
            });
        }
        this.lines = fresh.concat(this.lines).slice(0, KEPT);
    }
}

export { KioskLog };
