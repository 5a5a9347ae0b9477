// A stand-in for the cab display's page bridge, to run a cab application in a plain browser
// and to test it there. Load it before the application's own scripts:
//     <script src="framework-standin.js"></script>
// or, in a test, as an init script (Playwright: page.addInitScript({ path })). Inside the cab
// display it does nothing, wherever its bridge could be: in every page and frame of Qt's web
// engine, which the cab display is built on, whether the bridge serves that page or not.
//
// It behaves as the bridge does where an application can tell: the page functions appear only
// after the page's inline scripts and DOMContentLoaded handlers have run, `framework`, `wc` and
// the event "frameworkready" a moment later; a property written reads back at once, while one
// that the cab display changes (brightness after setBrightness) changes a moment later, with its
// change signal; a method returns a promise of its result, or hands it to a function passed
// among its arguments.
//
// It adds one global of its own, `cabStandIn`, which plays the driver and the director:
//   cabStandIn.toggleDayNight()            the driver presses the day/night button
//   cabStandIn.touchScreen()               the driver touches the screen that was turned off
//   cabStandIn.set(name, value)            the director sends a value: "movementNumber", ...
//   cabStandIn.signTokens = false          signToken gets no answer (no director)
//   cabStandIn.calls                       what the page asked of framework: [name, [args]]
(function () {
    "use strict";

    if (typeof qt !== "undefined" || /\bQtWebEngine\//.test(navigator.userAgent))
        return;

    // The cab display answers a moment after each call, as over the real web channel.
    const later = (action) => setTimeout(action, 5);

    const state = {
        objectName: "framework",
        currentApp: "qor",
        lastApp: "qor",
        showMenu: false,
        autoBrightnessAdjust: true,
        brightness: 100,
        screenDisabled: false,
        tolvaCredentials: {},
        movementNumber: "",
        rollingStockNumber: "",
        applications: {}
    };
    let night = false;
    const framework = {};
    const calls = [];

    function makeSignal() {
        const callbacks = [];
        return {
            connect(callback) {
                if (typeof callback !== "function")
                    console.error("Bad callback given to connect to a signal of framework");
                else
                    callbacks.push(callback);
            },
            disconnect(callback) {
                const index = callbacks.indexOf(callback);
                if (index >= 0)
                    callbacks.splice(index, 1);
            },
            emit(...args) {
                callbacks.slice().forEach((callback) => callback(...args));
            }
        };
    }

    // The page's copy of each property, and the cab display's own value in `state`.
    const cache = Object.assign({}, state);
    const signals = {};

    function shellSets(name, value) {
        if (state[name] === value)
            return;
        state[name] = value;
        later(() => {
            cache[name] = value;
            signals[name + "Changed"].emit();
        });
    }

    for (const name of Object.keys(state)) {
        signals[name + "Changed"] = makeSignal();
        Object.defineProperty(framework, name, {
            configurable: true,
            get: () => cache[name],
            set: (value) => {
                if (value === undefined) {
                    console.warn("Property setter for " + name + " called with undefined value!");
                    return;
                }
                calls.push([name, [value]]);
                cache[name] = value;
                later(() => shellSets(name, value));
            }
        });
        framework[name + "Changed"] = signals[name + "Changed"];
    }
    for (const name of ["signedToken", "toggleDayNight", "dayNightChanged", "lightSensorChanged", "destroyed"])
        framework[name] = signals[name] = makeSignal();

    function setCurrentApp(app) {
        if (app !== state.currentApp) {
            shellSets("lastApp", state.currentApp);
            shellSets("currentApp", app);
        }
    }

    const methods = {
        signToken(token) {
            if (cabStandIn.signTokens)
                later(() => signals.signedToken.emit(String(token) + ".signed-by-the-stand-in"));
        },
        showMe: setCurrentApp,
        setCurrentApp: setCurrentApp,
        hide: () => setCurrentApp(state.lastApp),
        setBrightness: (value) => shellSets("brightness", value),
        getBrightness: () => state.brightness,
        disableScreen: () => shellSets("screenDisabled", true),
        enableScreen: () => shellSets("screenDisabled", false),
        getDayNight: () => night,
        renderApplications: () => {},
        deleteLater: () => {}
    };
    for (const name of Object.keys(methods)) {
        framework[name] = function (...given) {
            const callback = given.find((argument) => typeof argument === "function");
            const args = given.filter((argument) => typeof argument !== "function");
            calls.push([name, args]);
            let resolve = callback;
            const result = callback ? undefined : new Promise((done) => (resolve = done));
            later(() => {
                const value = methods[name](...args);
                resolve(value === undefined ? null : value);
            });
            return result;
        };
    }

    const cabStandIn = {
        calls: calls,
        signTokens: true,
        toggleDayNight() {
            night = !night;
            signals.dayNightChanged.emit(night);
            signals.toggleDayNight.emit();
        },
        touchScreen: () => shellSets("screenDisabled", false),
        set: (name, value) => shellSets(name, value)
    };
    window.cabStandIn = cabStandIn;

    // The page functions, as the bridge gives them.
    let ready = false;
    let waiting = null;

    function clickDayNightToggle() {
        const toggle = document.querySelector(".dag-nacht-toggle");
        if (toggle)
            toggle.click();
    }

    function becomeReady() {
        signals.toggleDayNight.connect(clickDayNightToggle);
        window.framework = framework;
        window.wc = true;
        ready = true;
        window.dispatchEvent(new Event("frameworkready"));
        if (waiting)
            waiting();
    }

    // Before the bridge is ready, only the last of the calls that wait is carried out.
    function channelReady(pageFunction, args) {
        if (ready)
            return true;
        if (waiting)
            console.warn("framework stand-in: a call made before frameworkready was dropped; in the cab display this shows as " +
                "\"channel.execCallbacks[message.id] is not a function\"");
        waiting = () => pageFunction(...args);
        return false;
    }

    const pageFunctions = {
        initWebChannel() {
            console.log("Starting webchannel now");
        },
        showMe(app) {
            if (channelReady(pageFunctions.showMe, [app]))
                window.framework.showMe(app);
        },
        hideMe() {
            if (channelReady(pageFunctions.hideMe, []))
                window.framework.hide();
        },
        disableScreen() {
            console.log("disableScreen() ");
            readyFramework().disableScreen();
        },
        setBrightness(value) {
            console.log("setBrightness() " + value);
            readyFramework().setBrightness(value);
        },
        getBrightness() {
            console.log("getBrightness() ");
            return readyFramework().brightness;
        },
        setAutomaticBrightnessAdjust(enabled) {
            console.log("setAutomaticBrightnessAdjust() " + enabled);
            readyFramework().autoBrightnessAdjust = enabled;
        },
        getAutomaticBrightnessAdjust() {
            console.log("getAutomaticBrightnessAdjust() ");
            return readyFramework().autoBrightnessAdjust;
        },
        getDayNight(resultCallback) {
            console.log("getDayNight() ");
            if (typeof resultCallback === "function")
                return readyFramework().getDayNight(resultCallback);
            return readyFramework().getDayNight();
        },
        getTolvaCredentials() {
            console.log("getTolvaCredentials() ");
            return readyFramework().tolvaCredentials;
        },
        registerDayNightChanged(cb) {
            if (channelReady(pageFunctions.registerDayNightChanged, [cb]))
                window.framework.dayNightChanged.connect(cb);
        },
        registerLightSensorChanged(cb) {
            if (channelReady(pageFunctions.registerLightSensorChanged, [cb]))
                window.framework.lightSensorChanged.connect(cb);
        }
    };

    // Before the bridge is ready there is no framework, and the functions that do not wait fail
    // as they do in the cab display.
    function readyFramework() {
        if (!ready)
            throw new ReferenceError("framework is not defined");
        return framework;
    }

    // The cab display injects its bridge once the document is ready, after the page's own
    // DOMContentLoaded handlers, and its channel is ready a moment later.
    function inject() {
        Object.assign(window, pageFunctions);
        console.log("Starting webchannel no delay");
        later(becomeReady);
    }
    if (document.readyState === "loading")
        document.addEventListener("DOMContentLoaded", () => setTimeout(inject, 0));
    else
        setTimeout(inject, 0);
})();
