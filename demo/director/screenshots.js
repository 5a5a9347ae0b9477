// Screenshots of the display at each stage of the demo, numbered in order: 01-connected.png,
// 02-applications.png, ... A stage is taken a moment after it happens, so that the kiosk has
// drawn it; stages that come together make one screenshot that carries all their names.

import { execFile } from 'node:child_process';
import path from 'node:path';

const SETTLE_MS = 1500;
const LABEL_LENGTH = 32;
const NAME_LENGTH = 100;

class Screenshots {
    constructor(dir, command) {
        this.dir = dir;
        this.command = command;
        this.count = 0;
        this.pending = null;
        this.taking = Promise.resolve();
    }

    // A settle time of 0 takes the display as it is now, apart from the stages that follow.
    take(stage, settleMs = SETTLE_MS) {
        const label = String(stage).replace(/[^A-Za-z0-9_.-]+/g, '-').slice(0, LABEL_LENGTH);
        if (settleMs === 0) {
            this.queue([label]);
        } else if (this.pending) {
            if (!this.pending.labels.includes(label)) this.pending.labels.push(label);
        } else {
            const pending = { labels: [label] };
            pending.timer = setTimeout(() => {
                this.pending = null;
                this.queue(pending.labels);
            }, settleMs);
            this.pending = pending;
        }
    }

    queue(labels) {
        this.taking = this.taking.then(() => this.capture(labels));
    }

    capture(labels) {
        this.count += 1;
        const name = `${String(this.count).padStart(2, '0')}-${labels.join('+')}`.slice(0, NAME_LENGTH);
        const file = path.join(this.dir, `${name}.png`);
        return new Promise((resolve) => {
            execFile(this.command, [file], { timeout: 10000 }, (error, stdout, stderr) => {
                if (error) process.stderr.write(`screenshot ${name}: ${stderr || error.message}\n`);
                resolve();
            });
        });
    }

    cancel() {
        if (this.pending) clearTimeout(this.pending.timer);
        this.pending = null;
    }
}

export { Screenshots };
