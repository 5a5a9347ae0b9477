// What the console's plot shows for one lane, read from its SVG in the browser: the newest
// value's text and the points of its line, oldest first (a higher value has a smaller y).
export function plotLane(page, series) {
    return page.evaluate((name) => {
        const lane = document.querySelector(`#plot [data-series="${name}"]`);
        const d = lane.querySelector('.data').getAttribute('d') || '';
        const points = [...d.matchAll(/[ML] ([\d.]+) ([\d.]+)/g)].map((m) => [Number(m[1]), Number(m[2])]);
        return { value: lane.querySelector('.value').textContent, points };
    }, series);
}
