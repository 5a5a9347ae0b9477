.pragma library
.import "log.js" as Log
.import "webaddress.js" as WebAddress
.import "cabvisibility.js" as CabVisibility

// The director's application list: which of its entries become views, what the shell adds to
// each entry, the origins that the bridge and the client certificate go to, and whether the
// current application has a view on screen.

// The most views that one list gives.
var MAX_APPLICATIONS = 32;

var RENDER_TAG = "main::framework.renderApplications()";

// The origins of a director's list, of the entries that can become views.
function originsOf(list) {
    var entries = Array.isArray(list) ? list.slice(0, MAX_APPLICATIONS) : [];
    return entries.map(function (app) {
        return WebAddress.originOf(app ? app.url : undefined);
    }).filter(function (origin) {
        return origin !== "";
    });
}

// Of a list, the entries that become views: web addresses only, and no more than
// MAX_APPLICATIONS entries. Each entry dropped, and the rest of a longer list, is one line at
// level, ending in repeat (a count of lists in a row, or nothing). Empty for a list that is null,
// absent, false or empty text.
function hosted(list, level, repeat) {
    if (!list)
        return [];
    var end = repeat === undefined ? "" : repeat;
    if (list.length > MAX_APPLICATIONS)
        Log.write(level, RENDER_TAG,
            "Dropped " + (list.length - MAX_APPLICATIONS) + " applications after the first " + MAX_APPLICATIONS + end);
    return Array.prototype.slice.call(list, 0, MAX_APPLICATIONS).filter(function (app) {
        var url = app ? app.url : undefined;
        if (WebAddress.isWebAddress(url))
            return true;
        var name = Log.quoted(String(app ? app.name : undefined));
        Log.write(level, RENDER_TAG, "Dropped application " + name + ", not a web address: " + WebAddress.schemeForLog(url) + end);
        return false;
    });
}

// Completes an entry in place: inMenu true when it has none, and the three fields of the cab
// visibility rule.
function complete(app) {
    if (!app.hasOwnProperty("inMenu"))
        app.inMenu = true;
    CabVisibility.deriveFields(app);
}

// Why the current application has no view on screen in the cab state of shell (gotOperatedCab,
// isOperatedCab): "absent" when the list has no entry of that name, "hidden" when its entry is
// not shown in this cab; "" when it has a view on screen. A page may have written the list: it
// need not hold objects, nor be there at all.
function currentAppProblem(applications, name, shell) {
    var app = Array.prototype.find.call(applications || [], function (entry) {
        return entry && String(entry.name) === name;
    });
    if (app === undefined)
        return "absent";
    return CabVisibility.isShown(app, shell) ? "" : "hidden";
}
