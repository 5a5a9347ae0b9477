// What luxreg must do, cycle by cycle, in the emulator's world: the messages on
// standard error and the backlight values written or refused. The soak checks
// the daemon against it.
const EOF = -1;

const fitsInt = (n) => n >= -(2 ** 31) && n < 2 ** 31;

// fscanf(file, "%ld %ld %ld"): the numbers, or the count converted, or EOF;
// a number beyond int counts as not converted.
function scanThree(text) {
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
    return numbers;
}

const abs = (v) => Math.abs(v | 0) | 0;

export class Model {
    constructor([mm, mx, mi, bm, bx, ba, si]) {
        Object.assign(this, { mm, mx, mi, bm, bx, ba, si });
        this.window = Array(10).fill(0);
        this.average = 0;
        this.pending = 0;
        this.current = 1.0;
        this.fraction = 1.0;
        this.auto = 1;
        this.screen = 1;
        this.lastRefused = null; // reported once until a write is taken or another is refused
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
            out.stderr += 'Error Reading File\n';
            return;
        }
        const numbers = scanThree(world.state);
        if (numbers === EOF)
            out.stderr += 'Error: fscanf reached end of file, no matching characters, no matching failure\n';
        if (!Array.isArray(numbers))
            return;
        this.fraction = 0.01 * numbers[0];
        this.auto = numbers[1];
        this.screen = numbers[2];
    }

    readSensor(world, out) {
        let ok = true;
        for (const [side, reg] of [['low', '8c'], ['high', '8d']]) {
            if (world.faults.has(`write-${side}`)) {
                out.stderr += `Failed to write [0x${reg} 0x00] (reg: 00${reg}).\n`;
                ok = false;
            } else if (world.faults.has(`read-${side}`) || world.faults.has(`empty-${side}`)) {
                ok = false;
            }
        }
        return ok;
    }

    filter(v) {
        if (this.window[9] !== 0 && this.average !== 0) {
            const confirmed = this.pending > 0 && abs(this.pending - v) <= this.mi;
            if (!confirmed && abs(this.average - v) > this.mi) {
                this.pending = v;
                return this.average;
            }
        }
        this.window.pop();
        this.window.unshift(v);
        this.average = Math.trunc(this.window.reduce((a, b) => a + b, 0) / 10);
        this.pending = 0;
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
            out.stderr += 'Error writing device: No such file or directory\n';
        } else if (world.faults.has('backlight-refuse')) {
            if (raw !== this.lastRefused)
                out.stderr += 'Error writing device: Invalid argument\n';
            this.lastRefused = raw;
            out.refused.push(text);
        } else {
            out.written.push(text);
            this.current = brightness;
            this.lastRefused = null;
        }
    }
}
