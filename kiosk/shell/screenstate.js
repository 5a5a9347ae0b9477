.pragma library
.import "log.js" as Log

// The screen state that the deployment's brightness-control-set-state takes: the brightness, a
// whole percentage from LOWEST_BRIGHTNESS to HIGHEST_BRIGHTNESS (a value outside makes it refuse
// the whole state, the screen's on and off with it), then automatic adjustment and screen
// enabled, each "1" or "0".

var LOWEST_BRIGHTNESS = 0;
var HIGHEST_BRIGHTNESS = 100;

function isBrightness(value) {
    return Number.isInteger(value) && value >= LOWEST_BRIGHTNESS && value <= HIGHEST_BRIGHTNESS;
}

// A number, or a text that writes one in decimal digits: what a page may give as a brightness.
function numberOf(value) {
    if (typeof value === "number")
        return value;
    if (typeof value === "string" && /^\s*[-+]?\d+(\.\d+)?\s*$/.test(value))
        return Number(value);
    return NaN;
}

// A page's value, the brightness now and the values in a row that were not a brightness in; the
// brightness to set and the new count of such values out. A number (or its text) is rounded to a
// whole percentage and brought into the range; anything else leaves the brightness as it is. A
// value changed or refused is said as a warning, by the log's repeat rule.
function brightnessFrom(value, brightness, wrongInARow) {
    var number = numberOf(value);
    if (isBrightness(number))
        return {
            "brightness": number,
            "wrongInARow": 0
        };
    var wrong = wrongInARow + 1;
    var used = isFinite(number) ? Math.min(HIGHEST_BRIGHTNESS, Math.max(LOWEST_BRIGHTNESS, Math.round(number))) : brightness;
    var what = isFinite(number) ? used + " is used" : "the brightness stays " + brightness;
    Log.write(Log.levelOfRepeat(Log.WARN, wrong), "main::framework.setBrightness()", "Brightness " + Log.quoted(value)
        + " is not a whole number from " + LOWEST_BRIGHTNESS + " to " + HIGHEST_BRIGHTNESS + ": " + what
        + Log.repeatCount(wrong, "such values"));
    return {
        "brightness": used,
        "wrongInARow": wrong
    };
}

// The command's three arguments.
function commandArguments(brightness, autoAdjust, screenDisabled) {
    return [String(brightness), autoAdjust ? "1" : "0", screenDisabled ? "0" : "1"];
}
