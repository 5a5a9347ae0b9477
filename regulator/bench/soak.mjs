// Soak: a long run of luxreg under luxemu with random faults on every interface
// (sensor transfers, a torn, empty, garbage, unwritable or missing state file, a
// missing or refusing backlight). The daemon must live to the end, keep its
// descriptors and memory, and write exactly what the model says, cycle by cycle.
// SOAK_CYCLES sets the length, SOAK_SEED repeats a run.
import { Model } from './luxreg-model.mjs';
import { runLuxreg } from '#luxreg-run';
import { seededRandom } from '#support/seeded-random.js';

const CYCLES = Number(process.env.SOAK_CYCLES ?? 300000);
const SEED = Number(process.env.SOAK_SEED ?? Math.floor(Math.random() * 2 ** 31));
const PROBE_EVERY = 10000;
// MM 0 for half the seeds, so that darkness reaches the filter as 0.
const PARAMS = [SEED % 2 ? 50 : 0, 3000, 150, 10, 5000, 0.05, 0.7];
const SENSOR_FAULTS = ['write-low', 'write-high', 'read-low', 'read-high', 'empty-low', 'empty-high'];
const OTHER_FAULTS = ['state-readonly', 'backlight-missing', 'backlight-refuse'];

const { next, pick } = seededRandom(SEED);
const between = (low, high) => low + Math.floor(next() * (high - low + 1));

function goodState() {
    return `${between(-10, 160)} ${pick([0, 1, 1, 1, 2])} ${pick([0, 1, 1, 1, 1, -1])}\n`;
}

// One random change of the world, as a scenario line and its effect on the model's world.
function change(world) {
    const roll = next();
    if (roll < 0.3) {
        const kind = next();
        world.lux = kind < 0.6 ? Math.max(0, world.lux + between(-120, 120)) : kind < 0.7 ? 0 : between(0, 4000);
        return `lux ${world.lux}`;
    }
    if (roll < 0.55) {
        const kind = pick(['good', 'good', 'torn', 'empty', 'blank', 'garbage', 'beyond', 'long', 'missing']);
        const good = `${between(0, 160)} ${between(0, 1)} ${between(0, 1)}`;
        const text = {
            good: goodState(),
            torn: good.slice(0, between(0, good.length - 1)),
            empty: '',
            blank: ' \n\t ',
            garbage: `x${good}`,
            long: `${'\n'.repeat(between(50, 64))}${good}`, // around the 64 bytes that are read
            beyond: pick(['99999999999999999999 1 1', '60 -2147483649 1', '2147483648 0 1']),
        } [kind];
        world.state = kind === 'missing' ? null : text;
        return kind === 'missing' ? 'state-remove' : `state ${text.replace(/\n/g, '\\n').replace(/\t/g, '\\t')}`;
    }
    const fault = pick([...SENSOR_FAULTS, ...OTHER_FAULTS]);
    const on = !world.faults.has(fault) && next() < 0.8;
    on ? world.faults.add(fault) : world.faults.delete(fault);
    return `${on ? 'fail' : 'heal'} ${fault}`;
}

// The scenario and, beside it, the world of every cycle as the model sees it.
const world = { state: goodState(), faults: new Set(), lux: 1000 };
const initialState = world.state;
const lines = ['events on', `lux ${world.lux}`, '@2 probe', `stop-after ${CYCLES}`];
const model = new Model(PARAMS);
const expected = { stderr: '', written: [], refused: [] };
for (let cycle = 1; cycle <= CYCLES; cycle++) {
    if (cycle > 1 && next() < 0.08) {
        for (let n = between(1, 3); n > 0; n--)
            lines.push(`@${cycle} ${change(world)}`);
    }
    if (cycle % PROBE_EVERY === 1 && cycle > 1)
        lines.push(`@${cycle} probe`);
    // Tear down every fault now and then, so that all branches are lived through.
    if (cycle % 5000 === 0) {
        for (const fault of world.faults)
            lines.push(`@${cycle} heal ${fault}`);
        world.faults.clear();
    }
    const out = model.cycle(world);
    expected.stderr += out.stderr;
    expected.written.push(...out.written.map((v) => [cycle, v]));
    expected.refused.push(...out.refused.map((v) => [cycle, v]));
}

const result = runLuxreg({
    args: PARAMS.map(String),
    state: initialState,
    scenario: lines.join('\n') + '\n',
    timeout: 600000,
});

function firstDifference(actual, wanted) {
    const at = actual.findIndex((v, i) => String(v) !== String(wanted[i]));
    const index = at < 0 ? Math.min(actual.length, wanted.length) : at;
    return `at ${index}: daemon ${JSON.stringify(actual.slice(index, index + 3))}, ` +
        `model ${JSON.stringify(wanted.slice(index, index + 3))}`;
}

const problems = [];
if (result.status !== 0 || result.signal)
    problems.push(`the daemon ended with status ${result.status}, signal ${result.signal}`);
const probes = result.events.filter((e) => e.name === 'probe').slice(1);
const fds = new Set(probes.map((e) => e.args[e.args.indexOf('fds') + 1]));
const rss = new Set(probes.map((e) => e.args[e.args.indexOf('rss-kb') + 1]));
if (fds.size !== 1)
    problems.push(`descriptors changed: ${[...fds]}`);
if (rss.size !== 1)
    problems.push(`RSS changed: ${[...rss]} kB`);
if (result.backlight.length !== expected.written.length ||
    String(result.backlight) !== String(expected.written))
    problems.push(`backlight values differ ${firstDifference(result.backlight, expected.written)}`);
if (String(result.refused) !== String(expected.refused))
    problems.push(`refused values differ ${firstDifference(result.refused, expected.refused)}`);
if (result.stderr !== expected.stderr) {
    const a = result.stderr.split('\n');
    problems.push(`standard error differs ${firstDifference(a, expected.stderr.split('\n'))}`);
}

const faultLines = lines.filter((l) => / (fail|heal|state|lux)/.test(l)).length;
console.log(`soak: ${CYCLES} cycles, seed ${SEED}, ${faultLines} changes of the world, ` +
    `${result.backlight.length} values written, ${result.refused.length} refused, ` +
    `${probes.length} probes: ${[...fds]} descriptors, ${[...rss]} kB RSS`);
for (const problem of problems)
    console.log(`FAIL: ${problem}`);
process.exit(problems.length ? 1 : 0);
