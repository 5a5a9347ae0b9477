// Reading what the console shows: a lane of its plot in the browser, and the event stream of
// samples that its server sends to each page.

// The newest value's text of one lane and the points of its line, oldest first, read from the
// plot's SVG (a higher value has a smaller y).
export function plotLane(page, series) {
    return page.evaluate((name) => {
        const lane = document.querySelector(`#plot [data-series="${name}"]`);
        const d = lane.querySelector('.data').getAttribute('d') || '';
        const points = [...d.matchAll(/[ML] ([\d.]+) ([\d.]+)/g)].map((m) => [Number(m[1]), Number(m[2])]);
        return { value: lane.querySelector('.value').textContent, points };
    }, series);
}

// Listens as a page does: `samples` fills with every sample that arrives, the last minute's
// first; `first` resolves once that first message is in; close() ends the stream.
export async function listenToSamples(consoleUrl) {
    const controller = new AbortController();
    const response = await fetch(`${consoleUrl}api/samples`, { signal: controller.signal });
    const stream = { samples: [], close: () => controller.abort() };
    let markFirst;
    stream.first = new Promise((resolve) => (markFirst = resolve));
    (async () => {
        const decoder = new TextDecoder();
        let text = '';
        try {
            for (const reader = response.body.getReader();;) {
                const { value, done } = await reader.read();
                if (done)
                    return;
                text += decoder.decode(value, { stream: true });
                let end;
                while ((end = text.indexOf('\n\n')) >= 0) {
                    const data = /^data: (.*)$/m.exec(text.slice(0, end));
                    text = text.slice(end + 2);
                    if (data) {
                        stream.samples.push(...JSON.parse(data[1]));
                        markFirst();
                    }
                }
            }
        } catch {
            // aborted by close()
        }
    })();
    return stream;
}
