.pragma library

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

// The most characters of a message that its line shows: whatever a page, the link or the director
// hands over costs the log a bounded amount.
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

function boundedMessage(message) {
    var text = String(message);
    if (text.length <= MAX_MESSAGE_LENGTH)
        return text;
    return text.substring(0, MAX_MESSAGE_LENGTH) + "... (" + text.length + " characters)";
}

function write(level, callingFunction, message) {
    if (level > threshold)
        return;
    var letter = letters.hasOwnProperty(level) ? letters[level] : String(level);
    console.log(getCurrentDateTimeString() + " - " + callingFunction + " - * - " + letter + " - " + boundedMessage(message));
}
