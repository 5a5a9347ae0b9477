// The regulator's last minute as an SVG plot: one lane per value on a shared time axis (the
// newest sample at the right edge), lines for the numbers and bands for the two flags, the
// newest value beside each lane. Samples come from the console's event stream; a gap in them
// (no page listened, or a file was unreadable) is a gap in the lines.
(function () {
    "use strict";

    const SVG = "http://www.w3.org/2000/svg";
    const SPAN_MS = 60000;
    const GAP_MS = 1000;
    const WIDTH = 480;
    const LEFT = 8;
    const PLOT_WIDTH = 400;
    const TICK_SECONDS = [60, 45, 30, 15, 0];

    // kind "line": a number from 0 to its scale; kind "band": a flag, shaded while true.
    const LANES = [
        { series: "light", label: "Light level at the sensor", kind: "line", height: 52, text: (v) => String(v) },
        { series: "brightness", label: "Brightness (state file)", kind: "line", height: 52, scale: 100, text: (v) => v + " %" },
        { series: "automatic", label: "Automatic (state file)", kind: "band", height: 16, text: (v) => (v ? "on" : "off") },
        { series: "screenOn", label: "Screen on (state file)", kind: "band", height: 16, text: (v) => (v ? "on" : "off") },
        { series: "backlight", label: "Backlight value written by luxreg", kind: "line", height: 52, text: (v) => String(v) },
    ];
    const LABEL_HEIGHT = 16;
    const LANE_GAP = 8;
    const AXIS_HEIGHT = 18;

    function node(name, attributes, parent) {
        const element = document.createElementNS(SVG, name);
        for (const [key, value] of Object.entries(attributes))
            element.setAttribute(key, value);
        parent.appendChild(element);
        return element;
    }

    // The smallest of 1, 2 and 5 times a power of ten that is not below the value.
    function roundScale(value) {
        const power = Math.pow(10, Math.floor(Math.log10(Math.max(value, 1))));
        return [1, 2, 5, 10].map((step) => step * power).find((scale) => scale >= value);
    }

    class RegulatorPlot {
        // minimumScales: the lowest scale of each "line" lane without one of its own.
        constructor(svg, minimumScales) {
            this.minimumScales = minimumScales;
            this.samples = [];
            this.lanes = [];
            // Behind the lanes: their areas and the time axis' lines.
            const background = node("g", { class: "axis" }, svg);
            let top = 0;
            for (const lane of LANES) {
                const group = node("g", { class: "lane " + lane.kind, "data-series": lane.series }, svg);
                node("text", { class: "label", x: LEFT, y: top + 12 }, group).textContent = lane.label;
                const scale = node("text", { class: "scale", x: LEFT + PLOT_WIDTH, y: top + 12, "text-anchor": "end" }, group);
                const plotTop = top + LABEL_HEIGHT;
                node("rect", { class: "area", x: LEFT, y: plotTop, width: PLOT_WIDTH, height: lane.height }, background);
                const path = node("path", { class: "data" }, group);
                const value = node("text", { class: "value", x: LEFT + PLOT_WIDTH + 8, y: plotTop + Math.min(lane.height, 16) - 2 }, group);
                this.lanes.push({ ...lane, top: plotTop, path, value, scaleText: scale });
                top = plotTop + lane.height + LANE_GAP;
            }
            this.plotBottom = top - LANE_GAP;
            for (const seconds of TICK_SECONDS) {
                const x = LEFT + PLOT_WIDTH * (1 - (seconds * 1000) / SPAN_MS);
                for (const lane of this.lanes)
                    node("line", { x1: x, x2: x, y1: lane.top, y2: lane.top + lane.height }, background);
                const anchor = seconds === 60 ? "start" : seconds === 0 ? "end" : "middle";
                node("text", { x, y: this.plotBottom + 14, "text-anchor": anchor }, background).textContent =
                    seconds === 0 ? "now" : "−" + seconds + " s";
            }
            svg.setAttribute("viewBox", `0 0 ${WIDTH} ${this.plotBottom + AXIS_HEIGHT}`);
        }

        // Samples oldest first; ones already shown (a stream that reconnected) are skipped.
        add(samples) {
            const newest = this.samples.length ? this.samples[this.samples.length - 1].time : -Infinity;
            for (const sample of samples)
                if (sample.time > newest)
                    this.samples.push(sample);
            if (this.samples.length === 0)
                return;
            const now = this.samples[this.samples.length - 1].time;
            const first = this.samples.findIndex((sample) => sample.time >= now - SPAN_MS);
            this.samples.splice(0, first);
            this.draw(now);
        }

        draw(now) {
            const x = (time) => LEFT + (PLOT_WIDTH * (time - (now - SPAN_MS))) / SPAN_MS;
            for (const lane of this.lanes) {
                const values = this.samples.map((sample) => sample[lane.series]);
                const current = values[values.length - 1];
                lane.value.textContent = current === null || current === undefined ? "–" : lane.text(current);
                if (lane.kind === "line") {
                    // A scale of its own, or the lowest one given, or the smallest round one above
                    // every value seen so far: it grows when it must and never shrinks back, so that
                    // lines keep their height.
                    const largest = Math.max(0, ...values.filter((v) => v !== null));
                    const lowest = this.minimumScales[lane.series] || 1;
                    const needed = largest <= lowest ? lowest : roundScale(largest);
                    const scale = lane.scale || Math.max(needed, lane.grownScale || 1);
                    lane.grownScale = scale;
                    lane.scaleText.textContent = "0 to " + scale;
                    const y = (value) => lane.top + lane.height * (1 - Math.min(value, scale) / scale);
                    lane.path.setAttribute("d", this.line(values, x, y));
                } else {
                    lane.path.setAttribute("d", this.bands(values, x, lane.top, lane.height));
                }
            }
        }

        // Whether the samples i - 1 and i are joined: both there and close enough in time.
        joined(values, i) {
            return i > 0 && values[i - 1] !== null && this.samples[i].time - this.samples[i - 1].time <= GAP_MS;
        }

        line(values, x, y) {
            let d = "";
            values.forEach((value, i) => {
                if (value === null)
                    return;
                const point = x(this.samples[i].time).toFixed(1) + " " + y(value).toFixed(1);
                d += (this.joined(values, i) ? " L " : " M ") + point;
            });
            return d.trim();
        }

        // One rectangle for each run of joined samples with the flag set, up to the sample after
        // the run when that one is joined to it (the flag held until then).
        bands(values, x, top, height) {
            const rectangle = (left, right) =>
                ` M ${left.toFixed(1)} ${top} H ${right.toFixed(1)} V ${top + height} H ${left.toFixed(1)} Z`;
            let d = "";
            let start = null;
            values.forEach((value, i) => {
                const here = x(this.samples[i].time);
                if (start !== null && !(value === true && this.joined(values, i))) {
                    d += rectangle(start, this.joined(values, i) ? here : x(this.samples[i - 1].time));
                    start = null;
                }
                if (value === true && start === null)
                    start = here;
            });
            if (start !== null)
                d += rectangle(start, x(this.samples[this.samples.length - 1].time));
            return d.trim();
        }
    }

    window.RegulatorPlot = RegulatorPlot;
})();
