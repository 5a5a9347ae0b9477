import QtQuick
import KioskTest
import "qrc:/"

// The director link client as the tests use it: it records every status and message it reports
// and reads back its own log lines. qmllint does not follow the "qrc:/" import to SocketIOClient:
// the lines here and in the tests that rest on what it declares say so.
// qmllint disable
SocketIOClient {
    // qmllint enable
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

    // qmllint disable
    onStatusChanged: function (status, msg) {
        // qmllint enable
        statuses.push({
                "status": status,
                "msg": msg,
                "time": Date.now()
            });
    }
    // qmllint disable
    onMessageReceived: function (type, data) {
        // qmllint enable
        messages.push({
                "type": type,
                "data": data,
                "time": Date.now()
            });
    }
}
