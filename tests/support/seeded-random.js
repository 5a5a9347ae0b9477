// Pseudo-random numbers from a seed (mulberry32: small, fast and good enough to spread test
// cases), so that a failing run repeats with its seed: next() in [0, 1), below(n) an integer in
// [0, n), pick(list) one element.
export function seededRandom(seed) {
    let state = seed >>> 0;
    const next = () => {
        state = (state + 0x6d2b79f5) >>> 0;
        let t = state;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
    const below = (n) => Math.floor(next() * n);
    const pick = (list) => list[below(list.length)];
    return { next, below, pick };
}
