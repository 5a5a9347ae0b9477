// The kiosk's screen in the console: a new picture from the console's server about once a
// second while the page is visible, none while it is hidden. When there is none, the last one
// stays, faded, with the reason below it.
(function () {
    "use strict";

    const REFRESH_MS = 1000;
    const image = document.getElementById("screen");
    const status = document.getElementById("screen-status");
    let shownUrl = null;

    // Shown only once it is known to be a picture: a broken one leaves the last in place.
    async function show(url) {
        const picture = new Image();
        picture.src = url;
        try {
            await picture.decode();
        } catch {
            URL.revokeObjectURL(url);
            throw new Error("not a picture");
        }
        image.src = url;
    }

    async function refresh() {
        const started = Date.now();
        try {
            const response = await fetch("api/screen", { cache: "no-store" });
            if (!response.ok)
                throw new Error((await response.json().catch(() => ({}))).error || response.statusText);
            const url = URL.createObjectURL(await response.blob());
            await show(url);
            if (shownUrl)
                URL.revokeObjectURL(shownUrl);
            shownUrl = url;
            image.classList.remove("stale");
            status.textContent = "Taken at " + new Date().toTimeString().slice(0, 8);
        } catch (error) {
            image.classList.add("stale");
            status.textContent = "No picture of the kiosk's screen: " + error.message;
        }
        next(Math.max(0, REFRESH_MS - (Date.now() - started)));
    }

    function next(delay) {
        setTimeout(function () {
            if (document.hidden)
                document.addEventListener("visibilitychange", () => next(0), { once: true });
            else
                refresh();
        }, delay);
    }

    refresh();
})();
