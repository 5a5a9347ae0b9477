import QtQuick
import "log.js" as Log

// The log lines that the hosted pages cause, of all views together: a page's console and
// dialogs, and what its view says of its loads, certificates, navigations and renderer. Within a
// window of interval ms, at most pageBurst lines of each application and totalBurst lines of all
// are written; the lines beyond are counted, and when the window ends one warning says how many
// were left out, and whose. However many views a page floods or makes, the log gets a bounded
// number of lines. Debug lines, which the log writes only when set to debug, pass as they come,
// and so do lines that the log's threshold leaves out.
Timer {
    id: pageLog

    readonly property int pageBurst: 20
    readonly property int totalBurst: 40
    property int written: 0
    // In the present window: the lines written of each application, and those dropped, by name.
    property var writtenOf: new Map()
    property var droppedOf: new Map()

    // Whether the log would write the line at all.
    function isWritten(level) {
        return !(level > Log.threshold);
    }

    function write(level, tag, message, application) {
        if (level === Log.DEBUG || !isWritten(level)) {
            Log.write(level, tag, message);
            return;
        }
        if (!running) {
            written = 0;
            writtenOf = new Map();
            droppedOf = new Map();
            start();
        }
        const ownLines = writtenOf.get(application) || 0;
        if (ownLines < pageBurst && written < totalBurst) {
            writtenOf.set(application, ownLines + 1);
            ++written;
            Log.write(level, tag, message);
        } else {
            droppedOf.set(application, (droppedOf.get(application) || 0) + 1);
        }
    }

    // "qor 9983, tolva 12": the applications whose lines were dropped, the most first.
    function droppedText() {
        return Array.from(droppedOf).sort((a, b) => b[1] - a[1]).map(entry => entry[0] + " " + entry[1]).join(", ");
    }

    interval: 5000
    onTriggered: {
        const dropped = Array.from(droppedOf.values()).reduce((sum, count) => sum + count, 0);
        if (dropped > 0)
            Log.write(Log.WARN, "PageLog::pageLog.onTriggered()", "Dropped " + dropped + " lines of pages in " + interval + " ms: " + droppedText());
    }
}
