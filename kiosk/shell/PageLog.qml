import QtQuick
import "log.js" as Log

// The log lines of one page (its console and its dialogs): at most burst lines in a window of
// interval ms. The lines beyond are counted, and the count is written once when the window ends,
// so a page that floods its console costs the log a bounded number of lines.
Timer {
    id: pageLog

    property int burst: 20
    // The tag of the line with the count.
    property string droppedTag: ""
    property int written: 0
    property int dropped: 0

    function write(level, tag, message) {
        if (!running) {
            written = 0;
            dropped = 0;
            start();
        }
        if (written < burst) {
            ++written;
            Log.write(level, tag, message);
        } else {
            ++dropped;
        }
    }

    interval: 5000
    onTriggered: {
        if (dropped > 0)
            Log.write(Log.WARN, droppedTag, "Dropped " + dropped + " lines of the page in " + interval + " ms");
    }
}
