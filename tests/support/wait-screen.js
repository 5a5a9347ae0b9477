'use strict';
// When a program's first frame of a given picture reached the X display: the kiosk's wait
// screen, or any window over the whole screen. Screen dumps are taken back to back; the frame
// came after the last dump without it began and before the first dump with it was read:
// { ms, atLeastMs } are those two bounds, in ms from the program's start ({ startedAt, output() }).

const { screenshot } = require('./kiosk-process');

const GIVE_UP_MS = 30000;
// What Xvfb shows where no window has drawn.
const BARE_SCREEN = '#000000';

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

function showsFullScreenWindow(image) {
    return [[0, 0], [100, 100], [900, 600], [1023, 767]].every(([x, y]) => image.pixel(x, y) !== BARE_SCREEN);
}

async function firstFrameShowing(program, shows) {
    let lastMiss = program.startedAt;
    for (;;) {
        const before = performance.now();
        const image = await screenshot();
        const after = performance.now();
        if (shows(image))
            return { ms: after - program.startedAt, atLeastMs: lastMiss - program.startedAt };
        lastMiss = before;
        if (after - program.startedAt > GIVE_UP_MS)
            throw new Error(`no such frame within ${GIVE_UP_MS} ms; output:\n${program.output()}`);
    }
}

const firstWaitScreenFrame = (kiosk) => firstFrameShowing(kiosk, showsWaitScreen);
const firstFullScreenFrame = (program) => firstFrameShowing(program, showsFullScreenWindow);

module.exports = { firstWaitScreenFrame, firstFullScreenFrame, showsWaitScreen };
