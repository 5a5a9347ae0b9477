'use strict';
// What a cab application sees of the kiosk, and what docs/applications/framework.d.ts declares,
// in one form that can be compared: the globals that the bridge adds to a page, and the members
// of `framework`, each as a kind:
//   "function"              a global function
//   "value:<typeof>"        a global value (`framework`, `wc`)
//   "method"                a method of `framework`
//   "signal"                a signal of `framework` (an object with connect and disconnect)
//   "property:<typeof>"     a property of `framework`; "property:any" where any value is declared
//
// The page side is the probe page: it notes the window's own names before the bridge runs,
// waits for the event "frameworkready", and posts {shape, readiness} as JSON to /report on the
// probe server (startProbeServer()).

const fs = require('fs');
const http = require('http');
const path = require('path');
const ts = require('typescript');

// What the probe page finds in the cab display, and so also with the stand-in: nothing of the
// bridge in an inline script or a DOMContentLoaded handler, one "frameworkready", after which
// everything is there, and getDayNight's promise of the night-mode flag.
const READINESS = {
    inline: 'undefined',
    domContentLoaded: 'undefined',
    readyEvents: 1,
    ready: { setBrightness: 'function', wc: true, framework: 'object' },
    readyInDomContentLoaded: 'function',
    dayNightPromise: false,
};

// Runs in the page. The web channel client's own globals and the members that it puts on every
// proxy are the client's, not the kit's: a proxy made from no data has exactly those members.
// The client also names every method and signal a second time by its signature
// ("showMe(QVariant)"), for the shell's overloads: only the plain names count.
function observedShape(namesBefore) {
    const kind = (value) => (typeof value === 'function' ? 'function' : `value:${typeof value}`);
    const globals = {};
    for (const name of Object.getOwnPropertyNames(window))
        if (!namesBefore.has(name))
            globals[name] = kind(window[name]);
    let clientMembers = [];
    if (typeof QObject === 'function') {
        delete globals.QObject;
        delete globals.QWebChannel;
        delete globals.QWebChannelMessageTypes;
        // eslint-disable-next-line no-undef
        clientMembers = Object.getOwnPropertyNames(new QObject('probe', { methods: [], properties: [], signals: [], enums: {} }, { objects: {} }));
    }
    const members = {};
    for (const name of Object.getOwnPropertyNames(window.framework)) {
        if (clientMembers.includes(name) || name.includes('('))
            continue;
        const descriptor = Object.getOwnPropertyDescriptor(window.framework, name);
        const value = window.framework[name];
        if (descriptor.get)
            members[name] = `property:${typeof value}`;
        else if (typeof value === 'function')
            members[name] = 'method';
        else if (value && typeof value.connect === 'function' && typeof value.disconnect === 'function')
            members[name] = 'signal';
        else
            members[name] = `value:${typeof value}`;
    }
    return { globals, framework: members };
}

// The probe page. Its inline script runs before the bridge, as an application's does; what it
// finds then, in a DOMContentLoaded handler and after "frameworkready", is its `readiness`.
function probePage() {
    return `<!doctype html>
<html><head><meta charset="utf-8"><title>probe</title>
<script>
const namesBefore = new Set(Object.getOwnPropertyNames(window));
const readiness = { inline: typeof setBrightness, readyEvents: 0 };
document.addEventListener("DOMContentLoaded", () => {
    readiness.domContentLoaded = typeof setBrightness;
    window.addEventListener("frameworkready", () => {
        readiness.readyInDomContentLoaded = typeof setBrightness;
    });
});
window.addEventListener("frameworkready", async () => {
    readiness.readyEvents += 1;
    readiness.ready = { setBrightness: typeof setBrightness, wc: window.wc, framework: typeof window.framework };
    readiness.dayNightPromise = await getDayNight();
    // Long enough for a second event, were there one.
    await new Promise((resolve) => setTimeout(resolve, 500));
    const shape = (${observedShape})(namesBefore);
    fetch("/report", { method: "POST", body: JSON.stringify({ shape, readiness }) });
});
</script></head>
<body>probe</body></html>`;
}

function typeKind(node) {
    if (!node)
        return 'any';
    switch (node.kind) {
        case ts.SyntaxKind.StringKeyword:
            return 'string';
        case ts.SyntaxKind.NumberKeyword:
            return 'number';
        case ts.SyntaxKind.BooleanKeyword:
            return 'boolean';
        case ts.SyntaxKind.AnyKeyword:
        case ts.SyntaxKind.UnknownKeyword:
            return 'any';
        case ts.SyntaxKind.LiteralType:
            return node.literal.kind === ts.SyntaxKind.TrueKeyword || node.literal.kind === ts.SyntaxKind.FalseKeyword ? 'boolean' : 'any';
        case ts.SyntaxKind.UnionType: {
            // A value that is absent until the bridge is ready is of the kind of what it becomes.
            const kinds = new Set(node.types.filter((type) => type.kind !== ts.SyntaxKind.UndefinedKeyword).map(typeKind));
            return kinds.size === 1 ? [...kinds][0] : 'any';
        }
        default:
            return 'object';
    }
}

// The shape that the declaration file declares: its global functions and variables, and the
// members of its interface Framework.
function declaredShape(file) {
    const source = ts.createSourceFile(file, fs.readFileSync(file, 'utf8'), ts.ScriptTarget.ES2020, true);
    const globals = {};
    const framework = {};
    for (const statement of source.statements) {
        if (ts.isFunctionDeclaration(statement))
            globals[statement.name.text] = 'function';
        else if (ts.isVariableStatement(statement))
            for (const declaration of statement.declarationList.declarations)
                globals[declaration.name.text] = `value:${typeKind(declaration.type)}`;
        else if (ts.isInterfaceDeclaration(statement) && statement.name.text === 'Framework')
            for (const member of statement.members) {
                const name = member.name.text;
                if (ts.isMethodSignature(member))
                    framework[name] = 'method';
                else if (member.type && ts.isTypeReferenceNode(member.type) && member.type.typeName.getText() === 'Signal')
                    framework[name] = 'signal';
                else
                    framework[name] = `property:${typeKind(member.type)}`;
            }
    }
    return { globals, framework };
}

// The type checker's complaints about these files (declarations, and scripts that use them).
function typeErrors(files) {
    const program = ts.createProgram(files, {
        noEmit: true,
        strict: true,
        allowJs: true,
        checkJs: true,
        target: ts.ScriptTarget.ES2020,
        lib: ['lib.es2020.d.ts', 'lib.dom.d.ts'],
    });
    return ts.getPreEmitDiagnostics(program).map((diagnostic) => {
        const text = ts.flattenDiagnosticMessageText(diagnostic.messageText, '\n');
        if (!diagnostic.file)
            return text;
        const { line } = diagnostic.file.getLineAndCharacterOfPosition(diagnostic.start);
        return `${diagnostic.file.fileName}:${line + 1}: ${text}`;
    });
}

// Each name whose kind differs between the declared and the observed shape, one line each.
function shapeDifferences(declared, observed) {
    const differences = [];
    for (const part of ['globals', 'framework']) {
        const names = new Set([...Object.keys(declared[part]), ...Object.keys(observed[part])]);
        for (const name of [...names].sort()) {
            const want = declared[part][name];
            const got = observed[part][name];
            const matches = want === got || (want === 'property:any' && got?.startsWith('property:'))
                || (want === 'value:any' && got?.startsWith('value:'));
            if (!matches)
                differences.push(`${part}.${name}: declared ${want ?? 'nothing'}, seen ${got ?? 'nothing'}`);
        }
    }
    return differences;
}

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8' };

// On 127.0.0.1: the probe page at /, the files of `folder` (no subfolders) at /files/<name>, and
// what pages post to /report, kept in `reports`.
async function startProbeServer(folder = null) {
    const reports = [];
    const server = http.createServer((req, res) => {
        const file = /^\/files\/([\w.-]+)$/.exec(req.url);
        if (req.method === 'POST' && req.url === '/report') {
            let body = '';
            req.on('data', (chunk) => (body += chunk));
            req.on('end', () => {
                reports.push(JSON.parse(body));
                res.end();
            });
        } else if (req.url === '/') {
            res.writeHead(200, { 'Content-Type': TYPES['.html'] });
            res.end(probePage());
        } else if (folder && file && fs.existsSync(path.join(folder, file[1]))) {
            res.writeHead(200, { 'Content-Type': TYPES[path.extname(file[1])] || 'application/octet-stream' });
            res.end(fs.readFileSync(path.join(folder, file[1])));
        } else {
            res.writeHead(404).end();
        }
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return {
        url: `http://127.0.0.1:${server.address().port}/`,
        reports,
        stop: () => new Promise((resolve) => {
            server.closeAllConnections();
            server.close(resolve);
        }),
    };
}

module.exports = { READINESS, startProbeServer, declaredShape, typeErrors, shapeDifferences };
