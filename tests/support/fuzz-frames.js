// Random and mutated director frames for fuzzing the kiosk's link, reproducible from a seed.
// Mostly text frames (what the link parses), some binary, ping and pong frames (what it must
// ignore or leave to the WebSocket layer). Open packets that would really retime the link
// (a usable pingInterval or pingTimeout) are left out: they would end the run by design, and
// their effect is tested on its own.
import { seededRandom } from './seeded-random.js';

// Frames the director really sends, and the malformed neighbours a faulty one might.
const CORPUS = [
    '0{"sid":"abc","upgrades":[],"pingInterval":25000,"pingTimeout":20000}',
    '0', '0{', '0null', '0[]', '0"x"', '0{"pingInterval":"1000"}',
    '1', '2', '2probe', '3', '3probe', '5', '6', '',
    '40', '40{"sid":"x"}', '41', '4', '42', '43[1]', '44{"message":"no"}', '44"text"',
    '42["applications",[{"name":"qor","url":"http://127.0.0.1/","menuText":"Qor","inMenu":true}]]',
    '42["operatedCab",true]', '42["operatedCab"]', '42["signedToken","eyJhbGciOi.eyJzdWIi.c2ln"]',
    '42["movementNumber","1234"]', '42["rollingStockUnitNumber","2401"]',
    '42["a","b","c"]', '42[]', '42{}', '42"name"', '42null', '42[null]', '42[{}]', '42[[1],2]',
    '421["ack",1]', '42/admin,["ns",1]', '451-["bin",{"_placeholder":true,"num":0}]',
    '42["deep",' + '['.repeat(200) + ']'.repeat(200) + ']',
    '42' + '['.repeat(20000) + ']'.repeat(20000),
    '42["big",' + JSON.stringify('x'.repeat(10000)) + ']',
    '42["number",1e999]', '42["unicode","\\ud800 \u00e9 \u4e2d \ud83d\ude86"]',
];

const ALPHABET = '0123456789[]{}",:-/\\ abcdefghijklmnopqrstuvwxyz\u0000\u00ff\u4e2d\ud83d\ude86\ud800';

function randomText(random, length) {
    let text = '';
    for (let i = 0; i < length; i++) text += random.pick(ALPHABET);
    return text;
}

function mutate(random, text) {
    const at = random.below(text.length + 1);
    switch (random.below(6)) {
        case 0:
            return text.slice(0, at) + randomText(random, 1 + random.below(4)) + text.slice(at);
        case 1:
            return text.slice(0, at) + text.slice(at + 1 + random.below(8));
        case 2:
            return text.slice(0, at);
        case 3:
            return text.slice(0, at) + random.pick(ALPHABET) + text.slice(at + 1);
        case 4:
            return text + random.pick(CORPUS);
        default:
            return random.pick('0123456') + text.slice(1);
    }
}

function usableLength(value) {
    return typeof value === 'number' && Number.isFinite(value) && value > 0;
}

function retimesLink(text) {
    if (!text.startsWith('0')) return false;
    try {
        const handshake = JSON.parse(text.slice(1));
        return handshake !== null && (usableLength(handshake.pingInterval) || usableLength(handshake.pingTimeout));
    } catch (error) {
        return false;
    }
}

function nextText(random) {
    const roll = random.next();
    if (roll < 0.15) return randomText(random, random.below(40));
    let text = random.pick(CORPUS);
    const mutations = roll < 0.3 ? 0 : 1 + random.below(3);
    for (let i = 0; i < mutations; i++) text = mutate(random, text);
    return text;
}

function* fuzzFrames(count, seed = 1) {
    const random = seededRandom(seed);
    for (let i = 0; i < count; i++) {
        const roll = random.next();
        if (roll < 0.03) yield { kind: 'binary', data: Buffer.from(randomText(random, random.below(64))) };
        else if (roll < 0.04) yield { kind: 'ping', data: Buffer.from(randomText(random, random.below(16))) };
        else if (roll < 0.05) yield { kind: 'pong', data: Buffer.from(randomText(random, random.below(16))) };
        else {
            let text;
            do text = nextText(random);
            while (retimesLink(text));
            yield { kind: 'text', data: text };
        }
    }
}

export { fuzzFrames };
