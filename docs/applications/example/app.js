// @ts-check
/// <reference path="../framework.d.ts" />
// A cab application in a few lines: it shows the display's brightness and sets it, and follows
// day and night. It runs in the cab display, and in a plain browser with framework-standin.js.
(function () {
    "use strict";

    /** @param {string} id */
    const element = (id) => /** @type {HTMLElement} */ (document.getElementById(id));

    // The bridge comes after the page's own scripts: wait for it (it may be ready already).
    /** @param {() => void} ready */
    function whenFrameworkReady(ready) {
        if (window.wc === true)
            ready();
        else
            window.addEventListener("frameworkready", ready, { once: true });
    }

    /** @param {boolean} night */
    function showNight(night) {
        document.body.classList.toggle("night", night);
        element("day-night").textContent = night ? "Night" : "Day";
    }

    function showBrightness() {
        element("brightness").textContent = getBrightness() + " %";
    }

    // Steps of 10 within 0 to 100, from the value that the page holds.
    /** @param {number} step */
    function changeBrightness(step) {
        setBrightness(Math.min(100, Math.max(0, getBrightness() + step)));
    }

    whenFrameworkReady(function () {
        showBrightness();
        framework.brightnessChanged.connect(showBrightness);
        element("dimmer").addEventListener("click", () => changeBrightness(-10));
        element("brighter").addEventListener("click", () => changeBrightness(10));
        getDayNight().then(showNight);
        registerDayNightChanged(showNight);
        element("status").textContent = "Connected to the cab display";
        console.log("hello-cab: ready");
    });
})();
