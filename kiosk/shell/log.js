.pragma library
// js-beautify would indent a directive as the continuation of the line above it.
/* beautify ignore:start */
.import Application 1.0 as Host
/* beautify ignore:end */

// Shell log lines: "<UTC time> - <caller tag> - * - <level letter> - <message>".
// One shared instance for the whole engine, so the threshold set by the shell window at
// start-up applies to every document. Qt 6 exposes the global Qt object read-only, so the
// threshold lives here instead of on it.

var FATAL = 0;
var ERROR = 1;
var WARN = 2;
var INFO = 3;
var DEBUG = 4;

var letters = ["F", "E", "W", "I", "D"];

// The most characters of a message, and of a caller tag (which may hold an application's name),
// that a line shows: whatever a page, the link or the director hands over costs the log a bounded
// amount.
var MAX_MESSAGE_LENGTH = 8192;

// Unset until the shell window has read its settings: a comparison with undefined is false,
// so nothing is filtered before then.
var threshold;

function setThreshold(level) {
    threshold = level;
}

function getCurrentDateTimeString() {
    return new Date().toISOString();
}

function boundedText(value) {
    var text = String(value);
    if (text.length <= MAX_MESSAGE_LENGTH)
        return text;
    return text.substring(0, MAX_MESSAGE_LENGTH) + "... (" + text.length + " characters)";
}

// How many characters of a value from outside (a name, a setting) a line shows by default.
var SHOWN_LENGTH = 64;

// The text cut to maxLength characters, "..." marking the cut.
function shortened(text, maxLength) {
    return text.length > maxLength ? text.substring(0, maxLength) + "..." : text;
}

// A value from outside as a line shows it: a text in double quotes, JSON-escaped, so that it can
// neither end the line nor pass for another field; any other value as its JSON text. At most
// maxLength characters of it are shown (SHOWN_LENGTH when not given).
function quoted(value, maxLength) {
    var length = maxLength === undefined ? SHOWN_LENGTH : maxLength;
    if (typeof value === "string")
        return JSON.stringify(shortened(value, length));
    // JSON writes NaN and the infinities as null.
    return shortened(typeof value === "number" ? String(value) : String(JSON.stringify(value)), length);
}

// Text from outside (a page, the director, a name) can neither end the line nor forge another:
// controls and format characters are escaped by the host's one rule, as in the host's own lines.
function escapedControls(text) {
    return Host.LogText.escaped(text);
}

// The kiosk's one rule for a failure that repeats (a load retried every 2000 ms, a page's request
// refused again, a link that keeps dropping, a command that keeps failing):
//   A failure that repeats is written at its own level the 1st, 10th, 100th, 1000th ... time in
//   a row and at DEBUG the other times, from the 2nd time on with the count in a row. A success
//   ends the row, and a different failure starts a row of its own.
// However long it goes on, it costs the log a few lines, and those say that it goes on.
function levelOfRepeat(level, timesInARow) {
    return timesInARow === 1 || /^10+$/.test(String(timesInARow)) ? level : DEBUG;
}

// The count that a repeat's line ends with, from the second time on.
function repeatCount(timesInARow, what) {
    return timesInARow === 1 ? "" : " (" + timesInARow + " " + what + " in a row)";
}

function write(level, callingFunction, message) {
    if (level > threshold)
        return;
    var letter = letters.hasOwnProperty(level) ? letters[level] : String(level);
    console.log(getCurrentDateTimeString() + " - " + escapedControls(boundedText(callingFunction)) + " - * - " + letter + " - "
        + escapedControls(boundedText(message)));
}
