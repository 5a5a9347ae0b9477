.pragma library
.import "log.js" as Log

// The director's address in the settings (vexoDirectorEdgeEndpoint): ws:// or wss://, a host and
// optionally a port, and nothing after them, since the link adds "/socket.io?..." itself.

// What is wrong with the address, or "" when it is usable.
function problem(endpoint) {
    if (endpoint === undefined || endpoint === null || endpoint === "")
        return "it is not set";
    if (typeof endpoint !== "string")
        return "it is not text";
    if (/[\x00-\x20\x7f]/.test(endpoint))
        return "it holds blanks or control characters";
    var scheme = /^([A-Za-z][A-Za-z0-9+.-]*):/.exec(endpoint);
    if (!scheme)
        return "it has no scheme";
    var name = scheme[1].toLowerCase();
    if (name !== "ws" && name !== "wss")
        return "its scheme is " + Log.quoted(name, 16) + ", not ws or wss";
    var rest = endpoint.substring(scheme[0].length);
    if (rest.substring(0, 2) !== "//")
        return "it has no // after the scheme";
    var authority = /^[^/?#]*/.exec(rest.substring(2))[0];
    var after = rest.substring(2 + authority.length);
    if (authority === "")
        return "it has no host";
    if (after !== "")
        return "a path, query or fragment follows the host and port ("
            + (after === "/" ? "a trailing slash" : JSON.stringify(after.charAt(0))) + ")";
    if (authority.indexOf("@") !== -1)
        return "it holds a user name or password";
    var hostAndPort = /^(\[[0-9A-Fa-f:.]+\]|[^\s:\[\]]+)(?::(\d{1,5}))?$/.exec(authority);
    if (!hostAndPort)
        return "its host and port are not host or host:port";
    if (hostAndPort[2] !== undefined && (Number(hostAndPort[2]) < 1 || Number(hostAndPort[2]) > 65535))
        return "its port is not 1 to 65535";
    return "";
}

// What a log line shows in place of an address that may hold a password.
var NOT_SHOWN = "(not shown: it may hold a password)";

function mayHoldPassword(endpoint) {
    return String(endpoint).indexOf("@") !== -1;
}

// The address as a log line or the service status shows it: the whole text, escaped and bounded,
// unless it may hold a password.
function forLog(endpoint) {
    var text = String(endpoint);
    return mayHoldPassword(text) ? NOT_SHOWN : Log.quoted(text, 128);
}
