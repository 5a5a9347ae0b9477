// The kiosk's screen for the console: the screenshot tool runs when a page asks for a picture
// (GET /api/screen, about once a second while a page shows it) and never otherwise. Pages that
// ask together share one run, and a picture is given again for a short while.
//
// Without a kiosk process id file the tool takes the whole X display (a private Xvfb that holds
// only the kiosk); with one, the kiosk's own window on the user's display.

import { execFile } from 'node:child_process';
import { readText } from './files.js';

const REUSE_MS = 500;
const TIMEOUT_MS = 5000;
const MAX_PICTURE = 64 << 20;
const MESSAGE_LENGTH = 200;

class LiveScreen {
    constructor(command, kioskPidFile) {
        this.command = command;
        this.kioskPidFile = kioskPidFile;
        this.running = null;
        this.last = null;
    }

    // Resolves with a PNG image; rejects with an Error whose message says why there is none.
    picture() {
        if (this.last && Date.now() - this.last.time < REUSE_MS) return Promise.resolve(this.last.png);
        if (!this.running) {
            this.running = this.take().finally(() => {
                this.running = null;
            });
        }
        return this.running;
    }

    take() {
        const args = ['-'];
        if (this.kioskPidFile) {
            const pid = /^\d+$/.exec(String(readText(this.kioskPidFile)).trim());
            if (!pid) return Promise.reject(new Error('the kiosk has not started yet'));
            args.unshift('--window-of', pid[0]);
        }
        return new Promise((resolve, reject) => {
            execFile(this.command, args, { encoding: 'buffer', maxBuffer: MAX_PICTURE, timeout: TIMEOUT_MS },
                (error, stdout, stderr) => {
                    if (error) {
                        const reason = String(stderr).trim().replace(/^screenshot: /, '') || error.message;
                        reject(new Error(reason.slice(0, MESSAGE_LENGTH)));
                        return;
                    }
                    this.last = { time: Date.now(), png: stdout };
                    resolve(stdout);
                });
        });
    }
}

export { LiveScreen };
