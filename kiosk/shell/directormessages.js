.pragma library
.import "log.js" as Log

// The shell's side of the conversation with the director: what each of the director's messages
// changes, what the wait screen says of the link, and the bound on the tokens that pages have
// signed.

var MESSAGE_TAG = "main::vexoDirectorClient.onMessageReceived()";

// The application shown by default in the operated cab and in any other.
function defaultApp(operatedCab) {
    return operatedCab ? "tolva" : "qor";
}

// The handler of each message: its data and the shell's state ({isOperatedCab, gotOperatedCab,
// currentApp}) in, the change out, which may hold
//   shell: values for the window's properties,
//   framework: values for the framework object's properties,
//   waitSubText: the wait screen's subtext,
//   applications: a list to render,
//   signedToken: a signed token to hand to the pages.
// A message of its own needs a handler here, then its property of the framework object,
// framework.d.ts, the stand-in and the manual page.
var handlers = {
    "applications": function (data) {
        Log.write(Log.DEBUG, MESSAGE_TAG, "Loading applications: " + data);
        return {
            "applications": data
        };
    },
    // A change of cab state takes the driver to the new default application; a repeated state
    // leaves the driver's own choice alone. Data that is not a boolean always counts as a change.
    "operatedCab": function (data, state) {
        Log.write(Log.DEBUG, MESSAGE_TAG,
            "Setting operated cab: " + JSON.stringify(data) + ", current root.isOperatedCab: " + state.isOperatedCab);
        var operated = Boolean(data);
        var app = defaultApp(operated);
        var change = {
            "shell": {
                "isOperatedCab": operated,
                "defaultApp": app,
                "gotOperatedCab": true
            },
            "waitSubText": "Wacht op geconfigureerde applicaties"
        };
        if (state.currentApp !== app && (!state.gotOperatedCab || state.isOperatedCab !== data))
            change.framework = {
                "lastApp": app,
                "currentApp": app
            };
        return change;
    },
    "signedToken": function (data) {
        Log.write(Log.DEBUG, MESSAGE_TAG, "Got signedToken: ");
        // Empty text, false, 0 and null carry no token.
        return data ? {
            "signedToken": data
        } : {};
    },
    "movementNumber": function (data) {
        Log.write(Log.DEBUG, MESSAGE_TAG, "Setting movementNumber: " + JSON.stringify(data));
        return {
            "framework": {
                "movementNumber": data
            }
        };
    },
    "rollingStockUnitNumber": function (data) {
        Log.write(Log.DEBUG, MESSAGE_TAG, "Setting rollingStockNumber: " + JSON.stringify(data));
        return {
            "framework": {
                "rollingStockNumber": data
            }
        };
    }
};

// A director message and the shell's state in, the change out (see handlers); a message of
// another type changes nothing.
function received(type, data, state) {
    // A signed token never reaches the log.
    Log.write(Log.DEBUG, MESSAGE_TAG, "Type: " + type + " Data: " + (type === "signedToken" ? "" : data));
    return handlers.hasOwnProperty(type) ? handlers[type](data, state) : {};
}

var connectingSubTexts = {
    "opening socket": "Transport laag aan het initializeren",
    "initiating handshake": "Gesprek aan het starten"
};

// The link's error text as the wait screen says it: the later match wins, so that a 502 beside
// a 403 is said as the 502.
function failureSubText(msg) {
    var subText = "Onbekende fout";
    if (msg.indexOf("403") !== -1)
        subText = "Verboden toegang";
    if (msg.indexOf("404") !== -1)
        subText = "Kan server niet vinden";
    if (msg.indexOf("502") !== -1)
        subText = "Server kan componenten niet bereiken";
    return subText;
}

// A status of the link (statusChanged's status and msg) and the wait screen's texts
// ({text, subText}) in, the texts it says then out.
function waitScreenTexts(status, msg, shown) {
    switch (status) {
        case "error":
            return {
                "text": "Verbinden is mislukt",
                "subText": failureSubText(msg)
            };
        case "connecting":
            return {
                "text": "Aan het verbinden...",
                "subText": connectingSubTexts.hasOwnProperty(msg) ? connectingSubTexts[msg] : shown.subText
            };
        case "connected":
            return {
                "text": "Verbonden",
                "subText": "Wacht op applicatie config"
            };
    }
    return {
        "text": shown.text,
        "subText": shown.subText
    };
}

// The most characters of a token, written as JSON, that goes to the director to be signed.
var MAX_TOKEN_LENGTH = 65536;

// Whether the token, written as JSON, is longer than MAX_TOKEN_LENGTH. A text longer than that is
// refused by its length alone: writing a page's 100 MB text as JSON would take another 200 MB.
function isTooLongToken(token) {
    if (typeof token === "string" && token.length > MAX_TOKEN_LENGTH)
        return true;
    return JSON.stringify(token === undefined ? null : token).length > MAX_TOKEN_LENGTH;
}

// A page's token and the tokens refused in a row before it in, the tokens refused in a row after
// it out: 0 when it may go to the director. Refusals in a row follow the log's repeat rule.
function tokensRefused(token, refusedInARow) {
    if (!isTooLongToken(token))
        return 0;
    var refused = refusedInARow + 1;
    Log.write(Log.levelOfRepeat(Log.WARN, refused), "main::framework.signToken()",
        "Refused a token longer than " + MAX_TOKEN_LENGTH + " characters" + Log.repeatCount(refused, "refused tokens"));
    return refused;
}
