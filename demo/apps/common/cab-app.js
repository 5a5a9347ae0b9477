// Wires a demo application's controls to the kiosk through the page bridge, as a real cab
// application does. The page names its controls by id; any it leaves out are skipped:
//   #status                  where the page stands with the kiosk
//   #brightness, #brightness-value    slider 0 to 100 and its figure
//   #auto                    switch for the automatic brightness adjustment
//   #screen-off              button that turns the screen off (a touch turns it on again)
//   .dag-nacht-toggle        follows the shell's day/night button (the bridge clicks it)
//   #sign-token, #sent-token, #signed-token   signs a fresh token through the director
//   #movement-number, #rolling-stock-number   the train's numbers from the director
//   [data-show-app]          buttons that bring another application on screen
//   #back                    button that returns to the application shown before
(function () {
    "use strict";

    const BRIDGE_WAIT_MS = 5000;
    // Each brightness change runs a command in the kiosk: at most one every 150 ms while
    // the slider is dragged, and always the value where it is let go.
    const BRIGHTNESS_INTERVAL_MS = 150;

    const element = (id) => document.getElementById(id);

    function setStatus(text) {
        if (element("status"))
            element("status").textContent = text;
    }

    // The bridge sets window.wc once its web channel to the kiosk is ready.
    function whenBridgeReady(ready) {
        const started = Date.now();
        const timer = setInterval(function () {
            if (window.wc === true && window.framework) {
                clearInterval(timer);
                ready(window.framework);
            } else if (Date.now() - started > BRIDGE_WAIT_MS) {
                setStatus("Not inside the cab display: controls are inactive");
            }
        }, 50);
    }

    // Anything but true (no answer from the kiosk, say) counts as day.
    function showNight(night) {
        night = night === true;
        document.body.classList.toggle("night", night);
        const toggle = document.querySelector(".dag-nacht-toggle");
        if (toggle)
            toggle.textContent = night ? "Night" : "Day";
    }

    function wireDayNight(framework) {
        const toggle = document.querySelector(".dag-nacht-toggle");
        if (toggle)
            toggle.addEventListener("click", () => showNight(!document.body.classList.contains("night")));
        // The state at load; after that the bridge clicks the toggle on every change.
        framework.getDayNight(showNight);
        registerDayNightChanged((night) => console.log("day/night changed, night: " + night));
    }

    function wireBrightness(framework) {
        const slider = element("brightness");
        const figure = element("brightness-value");
        if (!slider)
            return;
        let dragging = false;
        let lastSent = 0;
        let pending = null;
        const show = (value) => {
            if (!dragging)
                slider.value = value;
            if (figure)
                figure.textContent = value + " %";
        };
        const send = () => {
            clearTimeout(pending);
            pending = null;
            lastSent = Date.now();
            setBrightness(Number(slider.value));
        };
        slider.addEventListener("input", function () {
            dragging = true;
            if (figure)
                figure.textContent = slider.value + " %";
            const wait = lastSent + BRIGHTNESS_INTERVAL_MS - Date.now();
            if (wait <= 0)
                send();
            else if (!pending)
                pending = setTimeout(send, wait);
        });
        slider.addEventListener("change", function () {
            dragging = false;
            send();
        });
        show(getBrightness());
        framework.brightnessChanged.connect(() => show(getBrightness()));
    }

    function wireAutomatic(framework) {
        const toggle = element("auto");
        if (!toggle)
            return;
        toggle.checked = getAutomaticBrightnessAdjust();
        toggle.addEventListener("change", () => setAutomaticBrightnessAdjust(toggle.checked));
        framework.autoBrightnessAdjustChanged.connect(() => {
            toggle.checked = getAutomaticBrightnessAdjust();
        });
    }

    function wireSignToken(framework) {
        const button = element("sign-token");
        if (!button)
            return;
        let token = "";
        button.addEventListener("click", function () {
            const bytes = crypto.getRandomValues(new Uint8Array(8));
            token = document.body.dataset.app + "-" + Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
            element("sent-token").textContent = token;
            element("signed-token").textContent = "waiting for the director...";
            framework.signToken(token);
        });
        // Every page hears every answer; the director's answer starts with the token it signed.
        framework.signedToken.connect(function (answer) {
            const text = typeof answer === "string" ? answer : JSON.stringify(answer);
            if (token && text.indexOf(token) === 0)
                element("signed-token").textContent = text;
        });
    }

    function wireNumber(framework, id, property) {
        const output = element(id);
        if (!output)
            return;
        const show = () => {
            output.textContent = framework[property] || "–";
        };
        show();
        framework[property + "Changed"].connect(show);
    }

    function wireButtons() {
        document.querySelectorAll("[data-show-app]").forEach((button) => {
            button.addEventListener("click", () => showMe(button.dataset.showApp));
        });
        if (element("back"))
            element("back").addEventListener("click", () => hideMe());
        if (element("screen-off"))
            element("screen-off").addEventListener("click", () => disableScreen());
    }

    setStatus("Waiting for the cab display...");
    whenBridgeReady(function (framework) {
        wireDayNight(framework);
        wireBrightness(framework);
        wireAutomatic(framework);
        wireSignToken(framework);
        wireNumber(framework, "movement-number", "movementNumber");
        wireNumber(framework, "rolling-stock-number", "rollingStockNumber");
        wireButtons();
        setStatus("Connected to the cab display");
    });
})();
