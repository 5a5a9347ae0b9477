// The page functions of the bridge. The build appends this file to Qt's qwebchannel.js; the
// client's "use strict" directive covers it, and the whole runs once per page and frame at
// document ready, in the page's main world. The page gets initWebChannel and the page functions
// as globals, and framework and wc once a channel is ready; the helpers stay inside this
// closure, so that a page's own functions of the same names neither are replaced nor replace
// them.
//
// The page's own scripts run before this one: an inline script or a DOMContentLoaded handler
// finds none of the page functions yet. Such a script waits for the event "frameworkready" on
// window, which is dispatched once, when the channel is ready and framework and wc are set.
(function () {
    function initWebChannel(resolve) {
        console.log("Starting webchannel now");
        if (typeof qt === "undefined")
            return;
        new QWebChannel(qt.webChannelTransport, function (channel) {
            const first = window.wc !== true;
            channel.objects.framework.toggleDayNight.connect(clickDayNightToggle);
            window.framework = channel.objects.framework;
            window.wc = true;
            if (first)
                window.dispatchEvent(new Event("frameworkready"));
            if (resolve)
                resolve();
        });
    }

    // Returns true when a channel is ready; otherwise sets one up that calls pageFunction again
    // with the same arguments once it is ready, and returns false.
    function channelReady(pageFunction, args) {
        if (window.wc === true)
            return true;
        initWebChannel(function () {
            pageFunction.apply(window, args);
        });
        return false;
    }

    function clickDayNightToggle() {
        var toggle = document.querySelector(".dag-nacht-toggle");
        if (toggle)
            toggle.click();
    }

    function showMe(app) {
        if (channelReady(showMe, arguments))
            framework.showMe(app);
    }

    function hideMe() {
        if (channelReady(hideMe, arguments))
            framework.hide();
    }

    function disableScreen() {
        console.log("disableScreen() ");
        framework.disableScreen();
    }

    function setBrightness(value) {
        console.log("setBrightness() " + value);
        framework.setBrightness(value);
    }

    function getBrightness() {
        console.log("getBrightness() ");
        return framework.brightness;
    }

    function setAutomaticBrightnessAdjust(enabled) {
        console.log("setAutomaticBrightnessAdjust() " + enabled);
        framework.autoBrightnessAdjust = enabled;
    }

    function getAutomaticBrightnessAdjust() {
        console.log("getAutomaticBrightnessAdjust() ");
        return framework.autoBrightnessAdjust;
    }

    // A function passed in receives the night-mode flag once the shell has answered.
    function getDayNight(resultCallback) {
        console.log("getDayNight() ");
        if (typeof resultCallback === "function")
            return framework.getDayNight(resultCallback);
        return framework.getDayNight();
    }

    function getTolvaCredentials() {
        console.log("getTolvaCredentials() ");
        return framework.tolvaCredentials;
    }

    function registerDayNightChanged(cb) {
        if (channelReady(registerDayNightChanged, arguments))
            framework.dayNightChanged.connect(cb);
    }

    function registerLightSensorChanged(cb) {
        if (channelReady(registerLightSensorChanged, arguments))
            framework.lightSensorChanged.connect(cb);
    }

    window.initWebChannel = initWebChannel;
    window.showMe = showMe;
    window.hideMe = hideMe;
    window.disableScreen = disableScreen;
    window.setBrightness = setBrightness;
    window.getBrightness = getBrightness;
    window.setAutomaticBrightnessAdjust = setAutomaticBrightnessAdjust;
    window.getAutomaticBrightnessAdjust = getAutomaticBrightnessAdjust;
    window.getDayNight = getDayNight;
    window.getTolvaCredentials = getTolvaCredentials;
    window.registerDayNightChanged = registerDayNightChanged;
    window.registerLightSensorChanged = registerLightSensorChanged;

    console.log("Starting webchannel no delay");
    initWebChannel();
})();
