.pragma library

// The kiosk hosts web addresses only: http: and https: URLs with a host. A hosted page's bridge
// belongs to the origin (scheme, host and port) of its application's address.

var defaultPorts = {
    "http": "80",
    "https": "443"
};

function parsed(address) {
    try {
        return new URL(String(address));
    } catch (error) {
        return null;
    }
}

function isWebAddress(address) {
    var url = parsed(address);
    return url !== null && defaultPorts.hasOwnProperty(url.protocol.slice(0, -1)) && url.hostname !== "";
}

// What a log line tells of an address that is not hosted: its scheme alone, never the whole
// address, which may carry a token.
function schemeForLog(address) {
    var scheme = /^([A-Za-z][A-Za-z0-9+.-]{0,31}):/.exec(String(address));
    return scheme ? "scheme \"" + scheme[1].toLowerCase() + "\"" : "no scheme";
}

// "scheme://host:port" with the port always written out; empty for anything but a web address.
function originOf(address) {
    if (!isWebAddress(address))
        return "";
    var url = parsed(address);
    var scheme = url.protocol.slice(0, -1);
    var host = url.hostname.replace(/^\[|\]$/g, "");
    if (host.indexOf(":") !== -1)
        host = "[" + host + "]";
    return scheme + "://" + host + ":" + (url.port || defaultPorts[scheme]);
}

// The origin of the server of a WebSocket address (ws: or wss:), as a page reaches it (http: or
// https:); empty for anything else.
function originOfWebSocket(address) {
    var scheme = /^(wss?):/i.exec(String(address));
    if (!scheme)
        return "";
    var webScheme = scheme[1].toLowerCase() === "wss" ? "https:" : "http:";
    return originOf(webScheme + String(address).substring(scheme[0].length));
}
