import QtQuick
import KioskTest
import "qrc:/"

// qmllint disable type unqualified
// (qmllint does not follow "qrc:/" imports: SocketIOClient is the bundle's)

// The director link client as the tests use it: it records every status and message it reports
// and reads back its own log lines.
SocketIOClient {
    id: recordedClient

    // {status, msg, time} and {type, data, time}, in order.
    property var statuses: []
    property var messages: []

    function statusNames() {
        return statuses.map(entry => entry.status);
    }

    function lastStatus() {
        return statuses.length > 0 ? statuses[statuses.length - 1].status : "";
    }

    function statusTimes(status) {
        return statuses.filter(entry => entry.status === status).map(entry => entry.time);
    }

    // The link's log lines since the last TestSupport.clearLog(), parsed:
    // {time, tag, level, message}, e.g. tag "heartBeat.onTriggered()".
    function logEntries() {
        const pattern = /^(\S+) - SocketIOClient::(\S+) - \* - (\S+) - ([\s\S]*)$/;
        const entries = [];
        for (const line of TestSupport.logLines()) {
            const match = pattern.exec(line);
            if (match)
                entries.push({
                        "time": Date.parse(match[1]),
                        "tag": match[2],
                        "level": match[3],
                        "message": match[4]
                    });
        }
        return entries;
    }

    function logMessages() {
        return logEntries().map(entry => entry.level + " " + entry.message);
    }

    function logged(message) {
        return logEntries().some(entry => entry.message === message);
    }

    onStatusChanged: function (status, msg) {
        statuses.push({
                "status": status,
                "msg": msg,
                "time": Date.now()
            });
    }
    onMessageReceived: function (type, data) {
        messages.push({
                "type": type,
                "data": data,
                "time": Date.now()
            });
    }
}
