// When the kiosk's first frame of the wait screen reached the X display. Screen dumps are taken
// back to back; the frame came after the last dump without it began and before the first dump
// with it was read: { ms, atLeastMs } are those two bounds, in ms from the kiosk's start.

import { screenshot } from './kiosk-process.js';

const GIVE_UP_MS = 30000;

// The wait screen by day, with its text drawn below the busy indicator.
function showsWaitScreen(image) {
    if (image.pixel(100, 100) !== '#d1d1d1' || image.pixel(900, 600) !== '#d1d1d1')
        return false;
    for (let y = 320; y < 380; ++y)
        for (let x = 300; x < 724; ++x)
            if (image.pixel(x, y) === '#282828')
                return true;
    return false;
}

async function firstWaitScreenFrame(kiosk) {
    let lastMiss = kiosk.startedAt;
    for (;;) {
        const before = performance.now();
        const image = await screenshot();
        const after = performance.now();
        if (showsWaitScreen(image))
            return { ms: after - kiosk.startedAt, atLeastMs: lastMiss - kiosk.startedAt };
        lastMiss = before;
        if (after - kiosk.startedAt > GIVE_UP_MS)
            throw new Error(`no wait screen within ${GIVE_UP_MS} ms; output:\n${kiosk.output()}`);
    }
}

export { firstWaitScreenFrame, showsWaitScreen };
