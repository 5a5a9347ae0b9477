// What luxreg must do, cycle by cycle, in the emulator's world: the messages on
// standard error and the backlight values written or refused. The soak checks
// the daemon against it.
const EOF = -1;
// Only this much of the state file is read.
const STATE_TEXT_LIMIT = 64;

const fitsInt = (n) => n >= -(2 ** 31) && n < 2 ** 31;

// sscanf(text, "%ld %ld %ld") of the file's first bytes: the numbers, or the count
// converted, or EOF; a number beyond int, or a last number that reaches the end of
// a full prefix, counts as not converted.
function scanThree(file) {
    const text = file.slice(0, STATE_TEXT_LIMIT);
    const numbers = [];
    let i = 0;
    while (numbers.length < 3) {
        while (i < text.length && /\s/.test(text[i]))
            i++;
        if (i >= text.length)
            return numbers.length === 0 ? EOF : numbers.length;
        const match = /^[+-]?\d+/.exec(text.slice(i));
        if (!match)
            return numbers.length;
        const number = parseInt(match[0], 10);
        if (!fitsInt(number))
            return numbers.length;
        numbers.push(number);
        i += match[0].length;
    }
    return i === STATE_TEXT_LIMIT ? 2 : numbers;
}

// The failures of one source: a line when one begins or becomes another, silence while it
// lasts, and the recovery line once when it ends.
class Reports {
    constructor(recovery, count = 1) {
        this.recovery = recovery;
        this.lines = Array(count).fill('');
    }

    fail(out, line, index = 0) {
        if (this.lines[index] !== line)
            out.stderr += line;
        this.lines[index] = line;
    }

    recover(out) {
        if (this.lines.some(Boolean))
            out.stderr += this.recovery;
        this.lines.fill('');
    }
}

const abs = (v) => Math.abs(v | 0) | 0;

export class Model {
    constructor([mm, mx, mi, bm, bx, ba, si]) {
        Object.assign(this, { mm, mx, mi, bm, bx, ba, si });
        this.window = Array(10).fill(0);
        this.average = 0;
        this.pending = null; // the rejected measurement awaiting confirmation, 0 included
        this.current = 1.0;
        this.fraction = 1.0;
        this.auto = 1;
        this.screen = 1;
        this.stateReports = new Reports('State file read again.\n');
        this.sensorReports = new Reports('Sensor answers again.\n', 2);
        this.backlightReports = new Reports('Backlight takes values again.\n');
    }

    // world: { state: text or null when missing, faults: Set, lux }.
    // Gives { stderr, written: [value], refused: [value] } for the cycle.
    cycle(world) {
        const out = { stderr: '', written: [], refused: [] };
        this.readState(world, out);
        if (!this.screen)
            this.output(0.0, world, out);
        else if (!this.auto)
            this.output(this.fraction, world, out);
        else if (this.readSensor(world, out))
            this.process(world.lux, world, out);
        return out;
    }

    readState(world, out) {
        if (world.state === null || world.faults.has('state-readonly')) {
            this.stateReports.fail(out, 'Error Reading File\n');
            return;
        }
        const numbers = scanThree(world.state);
        if (numbers === EOF)
            this.stateReports.fail(out, 'Error: fscanf reached end of file, no matching characters, no matching failure\n');
        if (!Array.isArray(numbers))
            return;
        this.stateReports.recover(out);
        this.fraction = 0.01 * numbers[0];
        this.auto = numbers[1];
        this.screen = numbers[2];
    }

    readSensor(world, out) {
        let ok = true;
        for (const [index, side, reg] of [[0, 'low', '8c'], [1, 'high', '8d']]) {
            if (world.faults.has(`write-${side}`)) {
                this.sensorReports.fail(out, `Failed to write [0x${reg} 0x00] (reg: 00${reg}).\n`, index);
                ok = false;
            } else if (world.faults.has(`read-${side}`) || world.faults.has(`empty-${side}`)) {
                ok = false;
            }
        }
        if (ok)
            this.sensorReports.recover(out);
        return ok;
    }

    filter(v) {
        if (this.window[9] !== 0 && this.average !== 0) {
            const confirmed = this.pending !== null && abs(this.pending - v) <= this.mi;
            if (!confirmed && abs(this.average - v) > this.mi) {
                this.pending = v;
                return this.average;
            }
        }
        this.window.pop();
        this.window.unshift(v);
        this.average = Math.trunc(this.window.reduce((a, b) => a + b, 0) / 10);
        this.pending = null;
        return this.average;
    }

    process(measurement, world, out) {
        const clamped = Math.max(Math.min(measurement, this.mx), this.mm);
        const x = this.filter(clamped) / ((this.mx - this.mm) | 0);
        this.output(this.si * this.fraction * x + (1.0 - this.si) * this.fraction, world, out);
    }

    output(target, world, out) {
        if (target === this.current)
            return;
        let brightness = target;
        let raw = 0;
        if (target > 0.0) {
            const diff = this.current - target;
            let step = diff > this.ba ? this.ba : diff;
            if (-this.ba > step)
                step = -this.ba;
            brightness = this.current - step;
            const scaled = (this.bx - this.bm) * brightness + this.bm;
            raw = scaled <= 0 ? 0 : Math.min(Math.trunc(scaled), 0xffffffff);
        }
        const text = raw;
        if (world.faults.has('backlight-missing')) {
            this.backlightReports.fail(out, 'Error writing device: No such file or directory\n');
        } else if (world.faults.has('backlight-refuse')) {
            this.backlightReports.fail(out, 'Error writing device: Invalid argument\n');
            out.refused.push(text);
        } else {
            out.written.push(text);
            this.current = brightness;
            this.backlightReports.recover(out);
        }
    }
}
