import QtQuick
import QtTest
import KioskTest
import "qrc:/directormessages.js" as DirectorMessages

// The director's messages as plain functions: each message and the shell's state in, the change
// out; the wait screen's texts for the link's statuses; the bound on tokens. qmllint does not
// follow the "qrc:/" import: the lines that use it say so.
TestCase {
    id: testCase

    readonly property string messageTag: "main::vexoDirectorClient.onMessageReceived()"

    function state(isOperatedCab, gotOperatedCab, currentApp) {
        return {
            "isOperatedCab": isOperatedCab,
            "gotOperatedCab": gotOperatedCab,
            "currentApp": currentApp
        };
    }

    function test_messages_data() {
        const list = [{
                "name": "qor",
                "url": "https://qor.example/"
            }];
        return [{
                "tag": "applications",
                "type": "applications",
                "data": list,
                "change": {
                    "applications": list
                },
                "lines": ["D - Type: applications Data: [object Object]", "D - Loading applications: [object Object]"]
            }, {
                "tag": "movementNumber",
                "type": "movementNumber",
                "data": "4711",
                "change": {
                    "framework": {
                        "movementNumber": "4711"
                    }
                },
                "lines": ["D - Type: movementNumber Data: 4711", "D - Setting movementNumber: \"4711\""]
            }, {
                "tag": "rollingStockUnitNumber",
                "type": "rollingStockUnitNumber",
                "data": "RSU 0815",
                "change": {
                    "framework": {
                        "rollingStockNumber": "RSU 0815"
                    }
                },
                "lines": ["D - Type: rollingStockUnitNumber Data: RSU 0815", "D - Setting rollingStockNumber: \"RSU 0815\""]
            }, {
                "tag": "signed token",
                "type": "signedToken",
                "data": "c2lnbmVkLTdmM2E",
                "change": {
                    "signedToken": "c2lnbmVkLTdmM2E"
                },
                "lines": ["D - Type: signedToken Data: ", "D - Got signedToken: "]
            }, {
                "tag": "signed token as an object",
                "type": "signedToken",
                "data": {
                    "token": "c2lnbmVkLTdmM2E"
                },
                "change": {
                    "signedToken": {
                        "token": "c2lnbmVkLTdmM2E"
                    }
                },
                "lines": ["D - Type: signedToken Data: ", "D - Got signedToken: "]
            }, {
                "tag": "signed token, empty text",
                "type": "signedToken",
                "data": "",
                "change": {},
                "lines": ["D - Type: signedToken Data: ", "D - Got signedToken: "]
            }, {
                "tag": "signed token, false",
                "type": "signedToken",
                "data": false,
                "change": {},
                "lines": ["D - Type: signedToken Data: ", "D - Got signedToken: "]
            }, {
                "tag": "signed token, zero",
                "type": "signedToken",
                "data": 0,
                "change": {},
                "lines": ["D - Type: signedToken Data: ", "D - Got signedToken: "]
            }, {
                "tag": "signed token, null",
                "type": "signedToken",
                "data": null,
                "change": {},
                "lines": ["D - Type: signedToken Data: ", "D - Got signedToken: "]
            }, {
                "tag": "unknown type",
                "type": "weather",
                "data": {
                    "rain": true
                },
                "change": {},
                "lines": ["D - Type: weather Data: [object Object]"]
            }, {
                "tag": "a type named like an object's own member",
                "type": "constructor",
                "data": "x",
                "change": {},
                "lines": ["D - Type: constructor Data: x"]
            }];
    }

    function test_messages(data) {
        TestSupport.clearLog();
        compare(DirectorMessages.received(data.type, data.data, state(false, false, "qor")), data.change); // qmllint disable unqualified
        compare(TestSupport.shellLines(messageTag), data.lines);
    }

    function test_operated_cab_data() {
        // The cab state and the current application before the message, the message's data, and
        // the application that becomes current and last ("" for none: the driver's choice stays).
        return [{
                "tag": "first true",
                "before": [false, false, "qor"],
                "data": true,
                "switchTo": "tolva"
            }, {
                "tag": "first false, the driver's choice",
                "before": [false, false, "dora"],
                "data": false,
                "switchTo": "qor"
            }, {
                "tag": "repeated true keeps the driver's choice",
                "before": [true, true, "dora"],
                "data": true,
                "switchTo": ""
            }, {
                "tag": "false after true",
                "before": [true, true, "dora"],
                "data": false,
                "switchTo": "qor"
            }, {
                "tag": "repeated false keeps the driver's choice",
                "before": [false, true, "dora"],
                "data": false,
                "switchTo": ""
            }, {
                "tag": "without data: a non-operated cab, and a change",
                "before": [false, true, "dora"],
                "data": "",
                "switchTo": "qor"
            }, {
                "tag": "text true: the operated cab, and a change",
                "before": [true, true, "dora"],
                "data": "true",
                "switchTo": "tolva"
            }, {
                "tag": "default application already current",
                "before": [false, false, "tolva"],
                "data": true,
                "switchTo": ""
            }];
    }

    function test_operated_cab(data) {
        const operated = Boolean(data.data);
        const expected = {
            "shell": {
                "isOperatedCab": operated,
                "defaultApp": operated ? "tolva" : "qor",
                "gotOperatedCab": true
            },
            "waitSubText": "Wacht op geconfigureerde applicaties"
        };
        if (data.switchTo !== "")
            expected.framework = {
                "lastApp": data.switchTo,
                "currentApp": data.switchTo
            };
        TestSupport.clearLog();
        compare(DirectorMessages.received("operatedCab", data.data, state(...data.before)), expected); // qmllint disable unqualified
        compare(TestSupport.shellLines(messageTag)[1], "D - Setting operated cab: " + JSON.stringify(data.data) + ", current root.isOperatedCab: " + data.before[0]);
    }

    function test_wait_screen_texts_data() {
        // What the wait screen shows before: "Verbinden is mislukt", "Onbekende fout".
        return [{
                "tag": "error",
                "status": "error",
                "msg": "Connection refused",
                "text": "Verbinden is mislukt",
                "subText": "Onbekende fout"
            }, {
                "tag": "403",
                "status": "error",
                "msg": "Unexpected HTTP status 403",
                "text": "Verbinden is mislukt",
                "subText": "Verboden toegang"
            }, {
                "tag": "404",
                "status": "error",
                "msg": "404 Not Found",
                "text": "Verbinden is mislukt",
                "subText": "Kan server niet vinden"
            }, {
                "tag": "502",
                "status": "error",
                "msg": "Bad Gateway (502)",
                "text": "Verbinden is mislukt",
                "subText": "Server kan componenten niet bereiken"
            }, {
                "tag": "403 and 502",
                "status": "error",
                "msg": "403 then 502",
                "text": "Verbinden is mislukt",
                "subText": "Server kan componenten niet bereiken"
            }, {
                "tag": "502 and 404",
                "status": "error",
                "msg": "502 after 404",
                "text": "Verbinden is mislukt",
                "subText": "Server kan componenten niet bereiken"
            }, {
                "tag": "opening socket",
                "status": "connecting",
                "msg": "opening socket",
                "text": "Aan het verbinden...",
                "subText": "Transport laag aan het initializeren"
            }, {
                "tag": "initiating handshake",
                "status": "connecting",
                "msg": "initiating handshake",
                "text": "Aan het verbinden...",
                "subText": "Gesprek aan het starten"
            }, {
                "tag": "other connecting text",
                "status": "connecting",
                "msg": "retrying",
                "text": "Aan het verbinden...",
                "subText": "Onbekende fout"
            }, {
                "tag": "connected",
                "status": "connected",
                "msg": "",
                "text": "Verbonden",
                "subText": "Wacht op applicatie config"
            }, {
                "tag": "closing",
                "status": "closing",
                "msg": "",
                "text": "Verbinden is mislukt",
                "subText": "Onbekende fout"
            }, {
                "tag": "closed",
                "status": "closed",
                "msg": "",
                "text": "Verbinden is mislukt",
                "subText": "Onbekende fout"
            }, {
                "tag": "other status",
                "status": "paused",
                "msg": "403",
                "text": "Verbinden is mislukt",
                "subText": "Onbekende fout"
            }];
    }

    function test_wait_screen_texts(data) {
        const shown = {
            "text": "Verbinden is mislukt",
            "subText": "Onbekende fout"
        };
        const texts = DirectorMessages.waitScreenTexts(data.status, data.msg, shown); // qmllint disable unqualified
        compare([texts.text, texts.subText], [data.text, data.subText]);
    }

    function test_token_bound_data() {
        // 65536 characters of JSON: a text's two quotes count.
        const bound = 65536;
        return [{
                "tag": "text at the bound",
                "token": "k".repeat(bound - 2),
                "tooLong": false
            }, {
                "tag": "text one over",
                "token": "k".repeat(bound - 1),
                "tooLong": true
            }, {
                "tag": "text whose escapes go over",
                "token": "\n".repeat(bound / 2),
                "tooLong": true
            }, {
                "tag": "object over",
                "token": {
                    "token": "y".repeat(bound)
                },
                "tooLong": true
            }, {
                "tag": "absent",
                "token": undefined,
                "tooLong": false
            }];
    }

    function test_token_bound(data) {
        compare(DirectorMessages.isTooLongToken(data.token), data.tooLong); // qmllint disable unqualified
    }

    // Refusals in a row: said as warnings the 1st, 10th and 100th time, each with the count from
    // the 2nd on; a token that may go ends the row.
    function test_tokens_refused_in_a_row() {
        TestSupport.clearLog();
        const tooLong = "z".repeat(65536);
        let refused = 0;
        for (let i = 0; i < 100; ++i)
            refused = DirectorMessages.tokensRefused(tooLong, refused); // qmllint disable unqualified
        compare(refused, 100);
        const refusal = "Refused a token longer than 65536 characters";
        const lines = TestSupport.shellLines("main::framework.signToken()");
        compare(lines.length, 100);
        compare(lines.slice(0, 2), ["W - " + refusal, "D - " + refusal + " (2 refused tokens in a row)"]);
        compare(lines.filter(line => line.startsWith("W - ")), ["W - " + refusal, "W - " + refusal + " (10 refused tokens in a row)", "W - " + refusal + " (100 refused tokens in a row)"]);
        verify(TestSupport.logLines().every(line => line.indexOf("zzzz") === -1), "a token in the log");
        compare(DirectorMessages.tokensRefused("abc", refused), 0); // qmllint disable unqualified
        compare(DirectorMessages.tokensRefused(tooLong, 0), 1); // qmllint disable unqualified
    }

    name: "DirectorMessages"
}
