.pragma library
.import "log.js" as Log

// The director's address in the settings (vexoDirectorEdgeEndpoint): ws:// or wss://, a host,
// optionally a port, and optionally the path below which the director is served (a gateway's
// prefix, such as /vexo). The link adds "/socket.io?..." itself: the address ends in neither a
// slash nor a query.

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
    var path = /^[^?#]*/.exec(after)[0];
    if (path !== after)
        return "a query or fragment follows the address (" + JSON.stringify(after.charAt(path.length)) + ")";
    if (authority.indexOf("@") !== -1)
        return "it holds a user name or password";
    if (path.charAt(path.length - 1) === "/")
        return "it ends in a slash, and the link adds /socket.io itself";
    if (path.indexOf("//") !== -1)
        return "its path has an empty part (//)";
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
