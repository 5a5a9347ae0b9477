// What the cab display gives every page that it hosts: the page functions of its bridge and the
// shared object `framework`. "Writing a cab application" (writing-a-cab-application.md, beside
// this file) tells how to use them.
//
// In plain JavaScript, put these two lines at the top of a script for an editor's or tsc's checks:
//     // @ts-check
//     /// <reference path="framework.d.ts" />
// In TypeScript, list this file under "files" in tsconfig.json.
//
// Members marked @internal are the shell's own. A page can reach them, as it reaches everything
// of `framework`, but an application must not use them: they serve the shell's menu and the
// director's list, and what they do may change.

/** A signal of `framework`: each connected callback is called every time the cab display emits it. */
interface Signal<Args extends unknown[] = []> {
    connect(callback: (...args: Args) => void): void;
    disconnect(callback: (...args: Args) => void): void;
}

/**
 * The cab display's shared object, one for all applications: a change that one page makes is seen
 * by all of them.
 *
 * Reading a property gives the value that the page holds; the cab display reports every change,
 * after which the property reads the new value and its change signal (`<name>Changed`) is
 * emitted. A value that the page writes reads back at once.
 *
 * Calling a method sends it to the cab display and returns a promise of the method's result
 * (`null` for the methods that have none). Given a function among its arguments, a method calls
 * that function with the result instead, and returns nothing.
 */
interface Framework {
    /** Name of the application on screen. Read it; to switch, call `showMe`. */
    readonly currentApp: string;
    readonly currentAppChanged: Signal;
    /** Brightness of the display in percent, 0 to 100. Read it; to change it, call `setBrightness`. */
    readonly brightness: number;
    readonly brightnessChanged: Signal;
    /** The backlight follows the ambient light. Read and write. */
    autoBrightnessAdjust: boolean;
    readonly autoBrightnessAdjustChanged: Signal;
    /** The screen is off; a touch anywhere turns it on again. To turn it off, call `disableScreen`. */
    readonly screenDisabled: boolean;
    readonly screenDisabledChanged: Signal;
    /** The train's movement number from the director; empty until it sends one. */
    readonly movementNumber: string;
    readonly movementNumberChanged: Signal;
    /** The train's rolling-stock unit number from the director; empty until it sends one. */
    readonly rollingStockNumber: string;
    readonly rollingStockNumberChanged: Signal;
    /** Credentials for the application tolva; an empty object, as the cab display never fills it. */
    readonly tolvaCredentials: Record<string, unknown>;
    readonly tolvaCredentialsChanged: Signal;

    /**
     * Has the director sign a token. The answer comes later, to every page, as `signedToken`; a
     * token sent while the display has no link to the director is dropped, and no answer comes.
     */
    signToken(token: string): Promise<null>;
    /** The director's signed token, for whichever page asked: compare it with the token you sent. */
    readonly signedToken: Signal<[signedToken: unknown]>;
    /** Brings the named application on screen; the same as the page function `showMe`. */
    showMe(app: string): Promise<null>;
    /** Goes back to the application that was on screen before the last switch. */
    hide(): Promise<null>;
    /**
     * Sets the brightness in percent, a whole number from 0 to 100: a number outside is brought
     * into the range and a fraction rounded, a value that is no number is refused (each with a
     * warning in the kiosk's log). `brightness` reads the new value once reported.
     */
    setBrightness(value: number): Promise<null>;
    /** The brightness as the cab display has it now. */
    getBrightness(): Promise<number>;
    getBrightness(callback: (brightness: number) => void): void;
    /** Turns the screen off until the driver touches it. */
    disableScreen(): Promise<null>;
    /** Night mode: true at night. */
    getDayNight(): Promise<boolean>;
    getDayNight(callback: (night: boolean) => void): void;
    /** The driver pressed the day/night button: the new mode, true at night. */
    readonly dayNightChanged: Signal<[night: boolean]>;
    /** The driver pressed the day/night button; emitted right after `dayNightChanged`. */
    readonly toggleDayNight: Signal;

    /** @internal The menu is open. */
    showMenu: boolean;
    /** @internal */
    readonly showMenuChanged: Signal;
    /** @internal The application before the last switch; `hide` returns to it. */
    lastApp: string;
    /** @internal */
    readonly lastAppChanged: Signal;
    /** @internal The director's last application list; only the director's list counts. */
    applications: unknown;
    /** @internal */
    readonly applicationsChanged: Signal;
    /** @internal Rebuilds every application's view from `applications`: every page loads again. */
    renderApplications(): Promise<null>;
    /** @internal The shell's form of `showMe`. */
    setCurrentApp(app: string): Promise<null>;
    /** @internal The driver's touch turns the screen on. */
    enableScreen(): Promise<null>;
    /** @internal Never emitted: the cab display gives pages no light-sensor value. */
    readonly lightSensorChanged: Signal<[value: unknown]>;
    /** @internal Qt's own; always "framework". */
    readonly objectName: string;
    /** @internal Qt's own. */
    readonly objectNameChanged: Signal;
    /** @internal Qt's own; the cab display refuses it for `framework`. */
    deleteLater(): Promise<null>;
    /** @internal Qt's own. */
    readonly destroyed: Signal;
}

interface WindowEventMap {
    /**
     * Dispatched on window once per page (and frame), when the bridge is ready: `framework` and
     * `wc` are set and the page functions work. A script that runs before, such as an inline
     * script or a DOMContentLoaded handler, waits for it (check `window.wc === true` first, in
     * case the bridge is ready already).
     */
    frameworkready: Event;
}

/** The shared object; absent until the bridge is ready ("frameworkready"). */
declare var framework: Framework;
/** True once the bridge is ready, never cleared; absent before. */
declare var wc: true | undefined;

/** Brings the named application on screen. Before the bridge is ready, see the guide. */
declare function showMe(app: string): void;
/** Goes back to the application that was on screen before. Before the bridge is ready, see the guide. */
declare function hideMe(): void;
/** Turns the screen off until the driver touches it. */
declare function disableScreen(): void;
/** Sets the brightness in percent, 0 to 100. */
declare function setBrightness(value: number): void;
/** The brightness that the page holds: after `setBrightness`, the old one until the change is reported. */
declare function getBrightness(): number;
/** Turns the automatic brightness adjustment on or off. */
declare function setAutomaticBrightnessAdjust(enabled: boolean): void;
declare function getAutomaticBrightnessAdjust(): boolean;
/** Night mode, true at night: through the promise, or through the callback. */
declare function getDayNight(): Promise<boolean>;
declare function getDayNight(callback: (night: boolean) => void): void;
declare function getTolvaCredentials(): Record<string, unknown>;
/** Calls the callback with the new mode, true at night, each time the driver presses the day/night button. */
declare function registerDayNightChanged(callback: (night: boolean) => void): void;
/** The callback is never called: the cab display gives pages no light-sensor value. */
declare function registerLightSensorChanged(callback: (value: unknown) => void): void;
/** @internal Sets up the bridge's web channel; the bridge calls it itself. */
declare function initWebChannel(resolve?: () => void): void;
