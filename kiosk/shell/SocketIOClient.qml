import QtQuick
import Application
import "log.js" as Log

// The link to the director: Engine.IO 3 over a WebSocket, with Socket.IO packets inside.
// It keeps the link up for ever (heartbeat, ping time-out, connect time-out, reconnect),
// reports its progress through statusChanged and every director event through messageReceived.
Item {
    id: socketIOClient

    // Base address of the director (ws:// or wss://, host, port and the path of a gateway, if any).
    property string url: ""
    // The device's IP address, passed as device-ip. With addressCommand set, the client sets it
    // itself at each new connection attempt after the first (an owner's binding then gives way).
    property string address: ""
    // The command that prints the device's address: a panel whose network came up late, or
    // whose address changed, sends the address it has at that attempt.
    property string addressCommand: ""
    // When the address was last read, on MonotonicClock.
    property double addressReadAt: 0
    property bool connected: false
    // How long after a loss or a failed attempt the link tries again.
    readonly property int reconnectInterval: 5000

    signal statusChanged(string status, string msg)
    signal messageReceived(string type, var data)

    function sendMessage(name, data) {
        if (!connected)
            return;
        socket.sendTextMessage("42[" + JSON.stringify(name) + ", " + JSON.stringify(data === undefined ? null : data) + "]");
    }

    // A handshake field that is no usable length leaves the interval as it is, so that the
    // heartbeat never stops for it.
    function isLength(value) {
        return typeof value === "number" && isFinite(value) && value > 0;
    }

    // A new connection attempt, to the address the device has now. Attempts that follow each
    // other within a second (the connect time-out and the reconnect timer, which often end
    // together) share one reading: the command runs once per event-loop turn.
    function reconnect() {
        socket.active = false;
        if (addressCommand !== "" && MonotonicClock.now() - addressReadAt >= 1000) {
            address = addressReader.launchScriptWithOutput();
            addressReadAt = MonotonicClock.now();
        }
        socket.active = true;
    }

    function openLink(handshakeText) {
        const tag = "SocketIOClient::socket.onTextMessageReceived()";
        connected = true;
        let handshake;
        try {
            handshake = JSON.parse(handshakeText);
        } catch (error) {
            // Left open without a heartbeat until the link closes.
            Log.write(Log.ERROR, tag, "SocketIO open failed: " + error.message);
            return;
        }
        const fields = handshake !== null && typeof handshake === "object" ? handshake : {};
        if (isLength(fields.pingInterval))
            heartBeat.interval = fields.pingInterval - 200;
        if (isLength(fields.pingTimeout))
            pingTimeout.interval = fields.pingTimeout;
        Log.write(Log.DEBUG, tag, "SocketIO open");
        Log.write(Log.DEBUG, tag, "Send ping");
        socket.sendTextMessage("2probe");
        heartBeat.start();
    }

    // What a log line shows of a director payload: nothing of a "signedToken" event (named as the
    // owner receives the name) nor of a payload that does not parse, which may be one in a form
    // not read here (with an acknowledgement id or a namespace); anything else as it came (the log
    // bounds its length).
    function loggedPayload(payload, parsed, value) {
        if (!parsed || (Array.isArray(value) && String(value[0]) === "signedToken"))
            return "";
        return payload;
    }

    function receiveSocketIOPacket(message) {
        const tag = "SocketIOClient::socket.onTextMessageReceived()";
        if (message.charAt(1) === "0") {
            Log.write(Log.DEBUG, tag, "SocketIO connected");
            statusChanged("connected", "");
        }
        const payload = message.substring(2);
        if (payload === "")
            return;
        let value;
        let parseError = null;
        try {
            value = JSON.parse(payload);
        } catch (error) {
            parseError = error;
        }
        Log.write(Log.DEBUG, tag, "Received data message: " + loggedPayload(payload, parseError === null, value));
        if (parseError !== null) {
            Log.write(Log.ERROR, tag, "Received data message failed: " + parseError.message);
            return;
        }
        if (!Array.isArray(value) || value.length === 0)
            return;
        messageReceived(value[0], value.length > 1 ? value[1] : "");
    }

    BoundedWebSocket {
        id: socket

        active: true
        // Joined as plain text: the director expects exactly this form.
        url: socketIOClient.url === "" ? "" : socketIOClient.url + "/socket.io?EIO=3&transport=websocket&device-ip=" + socketIOClient.address

        onTextMessageReceived: function (message) {
            const tag = "SocketIOClient::socket.onTextMessageReceived()";
            const packetType = message.charAt(0);
            Log.write(Log.DEBUG, tag, "messageType: " + packetType);
            switch (packetType) {
            case "0":
                socketIOClient.openLink(message.substring(1));
                break;
            case "1":
                Log.write(Log.DEBUG, tag, "SocketIO closed");
                break;
            case "2":
                Log.write(Log.DEBUG, tag, "Received ping");
                break;
            case "3":
                pingTimeout.stop();
                Log.write(Log.DEBUG, tag, "Received pong");
                break;
            case "4":
                socketIOClient.receiveSocketIOPacket(message);
                break;
            }
        }
        onStatusChanged: function (status) {
            const tag = "SocketIOClient::socket.onStatusChanged()";
            Log.write(Log.DEBUG, tag, "Url: " + socket.url);
            switch (status) {
            case BoundedWebSocket.Connecting:
                Log.write(Log.DEBUG, tag, "Socket opening");
                socketIOClient.statusChanged("connecting", "opening socket");
                connectTimeOut.start();
                break;
            case BoundedWebSocket.Open:
                Log.write(Log.DEBUG, tag, "Socket opened");
                socketIOClient.statusChanged("connecting", "initiating handshake");
                connectTimeOut.stop();
                break;
            case BoundedWebSocket.Error:
                // A debug line: the shell says once that the director is lost or cannot be
                // reached, not at each attempt.
                Log.write(Log.DEBUG, tag, "Socket error: " + socket.errorString);
                socketIOClient.statusChanged("error", socket.errorString);
                break;
            case BoundedWebSocket.Closing:
                Log.write(Log.DEBUG, tag, "Socket closing");
                socketIOClient.statusChanged("closing", "");
                heartBeat.stop();
                pingTimeout.stop();
                break;
            case BoundedWebSocket.Closed:
                socketIOClient.connected = false;
                Log.write(Log.DEBUG, tag, "Socket closed");
                socketIOClient.statusChanged("closed", "");
                reconnectTimer.start();
                break;
            }
        }
    }

    AccurateTimer {
        id: heartBeat

        interval: 10000
        repeat: true
        triggeredOnStart: true
        onTriggered: {
            socket.sendTextMessage("2");
            Log.write(Log.DEBUG, "SocketIOClient::heartBeat.onTriggered()", "Send ping");
            pingTimeout.restart();
        }
    }

    AccurateTimer {
        id: pingTimeout

        interval: 5000
        onTriggered: {
            Log.write(Log.DEBUG, "SocketIOClient::pingTimeout.onTriggered()", "Socket timed out");
            if (socket.status === BoundedWebSocket.Open)
                socket.sendTextMessage("1");
            socket.active = false;
            pingTimeout.stop();
        }
    }

    AppLaunch {
        id: addressReader

        appName: socketIOClient.addressCommand
    }

    Timer {
        id: reconnectTimer

        interval: socketIOClient.reconnectInterval
        onTriggered: {
            if (socket.status === BoundedWebSocket.Open)
                return;
            Log.write(Log.DEBUG, "SocketIOClient::reconnectTimer.onTriggered()", "Socket reconnect");
            socketIOClient.reconnect();
        }
    }

    Timer {
        id: connectTimeOut

        interval: 5000
        onTriggered: {
            Log.write(Log.DEBUG, "SocketIOClient::connectTimeOut.onTriggered()", "Socket connecting timed out");
            socketIOClient.reconnect();
        }
    }
}
