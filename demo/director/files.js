// The small text files that the demo shares with the emulator and the kiosk's command.

import fs from 'node:fs';

// The file's text, or null when it cannot be read (not there yet, or gone).
function readText(file) {
    try {
        return fs.readFileSync(file, 'utf8');
    } catch {
        return null;
    }
}

// Written beside the file, then renamed over it: a reader never sees half a number.
function writeAtomically(file, text) {
    const temporary = `${file}.${process.pid}.tmp`;
    fs.writeFileSync(temporary, text);
    fs.renameSync(temporary, file);
}

export { readText, writeAtomically };
