// The demo director's console: sends director messages through the console's API and shows,
// twice a second, the kiosks, the messages both ways, the light level, the state file and the
// backlight value; the regulator's plot follows the console's event stream of samples.
(function () {
    "use strict";

    const POLL_MS = 500;
    const DATA_LENGTH = 300;
    const element = (id) => document.getElementById(id);
    let presets = null;

    async function post(path, body) {
        const response = await fetch(path, {
            method: "POST",
            headers: { "Content-Type": "application/json" },
            body: JSON.stringify(body),
        });
        if (!response.ok)
            throw new Error((await response.json().catch(() => ({}))).error || response.statusText);
        return response.json();
    }

    const send = (name, data) => post("api/send", { name, data });

    function showPresets(state) {
        presets = state.presets;
        const select = element("preset");
        presets.forEach((preset, index) => select.add(new Option(preset.name, index)));
        element("applications").value = JSON.stringify(state.current.applications, null, 2);
        element("movement-number").value = state.current.movementNumber || "";
        element("rolling-stock-number").value = state.current.rollingStockUnitNumber || "";
        element("light").value = state.light;
    }

    function dataText(data) {
        const text = data === undefined ? "" : JSON.stringify(data);
        return text.length > DATA_LENGTH ? text.slice(0, DATA_LENGTH) + "…" : text;
    }

    // A table row of texts; the last cell holds the data.
    function tableRow(className, texts) {
        const row = document.createElement("tr");
        row.className = className;
        texts.forEach((text, index) => {
            const cell = row.insertCell();
            cell.textContent = text;
            if (index === texts.length - 1)
                cell.className = "data";
        });
        return row;
    }

    function showLog(log) {
        element("log").replaceChildren(...log.map((entry) => tableRow(entry.direction === "from kiosk" ? "from-kiosk" : "to-kiosk",
            [entry.time.slice(11, 23), entry.direction, entry.name, dataText(entry.data)])));
    }

    const LEVELS = { I: "info", W: "warning", E: "error", D: "debug" };

    function showPageConsole(pageConsole) {
        element("page-console").replaceChildren(...pageConsole.lines.map((line) => tableRow("level-" + (LEVELS[line.level] || "other"),
            [line.time.slice(11, 23), line.app, LEVELS[line.level] || line.level, line.message])));
        element("page-console-note").textContent = "The console lines of the kiosk's pages, from its log"
            + (pageConsole.skippedBytes > 0 ? ` (${pageConsole.skippedBytes} bytes of a fast-growing log passed over)` : "");
    }

    function show(state) {
        if (!presets)
            showPresets(state);
        element("kiosks").textContent = state.kiosks.length === 0
            ? "No kiosk connected"
            : state.kiosks.map((k) => `Kiosk connected from ${k.deviceIp || "?"} since ${k.since.slice(11, 19)}`).join("; ");
        element("light-value").textContent = state.light;
        element("screen-state").textContent = state.screenState === null ? "–" : state.screenState.trim();
        element("backlight").textContent = state.backlight === null ? "–" : state.backlight;
        showLog(state.log);
        showPageConsole(state.pageConsole);
    }

    async function poll() {
        try {
            const response = await fetch("api/state", { cache: "no-store" });
            show(await response.json());
        } catch (error) {
            element("kiosks").textContent = "The demo director does not answer: " + error.message;
        }
        setTimeout(poll, POLL_MS);
    }

    element("preset").addEventListener("change", function () {
        const preset = presets[Number(this.value)];
        element("applications").value = JSON.stringify(preset.applications, null, 2);
    });

    element("send-applications").addEventListener("click", function () {
        let applications;
        try {
            applications = JSON.parse(element("applications").value);
        } catch (error) {
            element("applications-error").textContent = "Not JSON: " + error.message;
            return;
        }
        element("applications-error").textContent = "";
        send("applications", applications);
    });

    element("operated-true").addEventListener("click", () => send("operatedCab", true));
    element("operated-false").addEventListener("click", () => send("operatedCab", false));
    element("send-movement-number").addEventListener("click",
        () => send("movementNumber", element("movement-number").value));
    element("send-rolling-stock-number").addEventListener("click",
        () => send("rollingStockUnitNumber", element("rolling-stock-number").value));
    element("light").addEventListener("input", function () {
        element("light-value").textContent = this.value;
    });
    element("light").addEventListener("change", () => post("api/light", { level: Number(element("light").value) }));

    const plot = new window.RegulatorPlot(element("plot"), { light: Number(element("light").max) });
    new EventSource("api/samples").onmessage = (event) => plot.add(JSON.parse(event.data));

    poll();
})();
