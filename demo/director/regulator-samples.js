// The regulator's last minute for the console's plot: the light level at the sensor, the state
// file (brightness, automatic adjustment, screen on) and the backlight value that luxreg writes,
// read from the emulator's files a few times a second. Each console page listens on an event
// stream (GET /api/samples); the files are read only while at least one listens.
//
// Every message of the stream is a JSON array of samples, oldest first: the first one the last
// minute so far, each later one the newest sample. A sample is
// {time, light, brightness, automatic, screenOn, backlight}, with null for what was unreadable.

import { readText } from './files.js';

const SAMPLE_MS = 200;
const HISTORY_MS = 60000;
const MAX_LISTENERS = 16;
// A page that stops reading its stream is dropped before its backlog grows beyond this.
const MAX_BACKLOG = 1 << 20;

function number(text) {
    const match = /^\s*(\d+)\s*$/.exec(text ?? '');
    return match ? Number(match[1]) : null;
}

// "brightness automatic screen-on", as the kiosk's command writes it.
function screenState(text) {
    const match = /^\s*(\d+)\s+([01])\s+([01])\s*$/.exec(text ?? '');
    if (!match) return { brightness: null, automatic: null, screenOn: null };
    return { brightness: Number(match[1]), automatic: match[2] === '1', screenOn: match[3] === '1' };
}

class RegulatorSamples {
    constructor({ lightFile, stateFile, backlightFile }) {
        this.files = { lightFile, stateFile, backlightFile };
        this.history = [];
        this.listeners = new Set();
        this.timer = null;
    }

    listen(req, res) {
        if (this.listeners.size >= MAX_LISTENERS) return res.writeHead(503).end();
        res.writeHead(200, { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-store' });
        this.forget(Date.now());
        res.write(`retry: 1000\ndata: ${JSON.stringify(this.history)}\n\n`);
        this.listeners.add(res);
        res.on('close', () => {
            this.listeners.delete(res);
            if (this.listeners.size === 0) this.pause();
        });
        if (!this.timer) this.timer = setInterval(() => this.sample(), SAMPLE_MS);
    }

    sample() {
        const { lightFile, stateFile, backlightFile } = this.files;
        // luxreg rewrites the backlight file in place (emptied, then written): an empty file was
        // caught in between, and the value before it stands.
        const backlightText = readText(backlightFile);
        const previous = this.history[this.history.length - 1];
        const sample = {
            time: Date.now(),
            light: number(readText(lightFile)),
            ...screenState(readText(stateFile)),
            backlight: backlightText === '' && previous ? previous.backlight : number(backlightText),
        };
        this.history.push(sample);
        this.forget(sample.time);
        const message = `data: ${JSON.stringify([sample])}\n\n`;
        for (const res of this.listeners) {
            if (res.writableLength > MAX_BACKLOG) res.destroy();
            else res.write(message);
        }
    }

    forget(now) {
        const oldest = this.history.findIndex((sample) => sample.time > now - HISTORY_MS);
        this.history.splice(0, oldest < 0 ? this.history.length : oldest);
    }

    pause() {
        clearInterval(this.timer);
        this.timer = null;
    }

    stop() {
        this.pause();
        for (const res of this.listeners) res.destroy();
    }
}

export { RegulatorSamples };
