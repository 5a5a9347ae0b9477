'use strict';
// The demo's director, all on 127.0.0.1:
// - the real Socket.IO 2.x director of the tests (tools/director), which answers every
//   "signToken" with a "signedToken" of its own and greets each kiosk with the console's
//   current application list, cab state and train numbers;
// - a web console from which a person sends every director message, and sees the kiosks,
//   what went to and came from them, the screen state file and the backlight value;
// - the web server of the demo applications;
// - the light level that the hardware emulator hands luxreg as its sensor measurement;
// - with --screenshots, a screenshot of the display a moment after each stage.
//
// usage: node demo/director/demo-director.js --apps DIR --light-file FILE --state-file FILE
//          --backlight-file FILE [--addresses-file FILE] [--log FILE]
//          [--screenshots DIR --screenshot-command PROGRAM]
// It prints "Director console: <address>" once everything listens. With --addresses-file it
// also writes CONSOLE_URL=, DIRECTOR_URL= and APPS_URL= lines there (for a shell to source).

const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const path = require('path');
const { startDirector } = require('../../tools/director/director');
const { jsonLog } = require('../../tools/director/json-log');
const { presets } = require('./presets');
const { Screenshots } = require('./screenshots');
const { serveStatic } = require('./static-files');

const PAGE_DIR = path.join(__dirname, 'page');
const SENDABLE = ['applications', 'operatedCab', 'movementNumber', 'rollingStockUnitNumber'];
const LOG_LENGTH = 200;
const WATCH_INTERVAL_MS = 250;
const BODY_LIMIT = 1 << 20;

const usage = 'usage: node demo/director/demo-director.js --apps DIR --light-file FILE --state-file FILE '
    + '--backlight-file FILE [--addresses-file FILE] [--log FILE] [--screenshots DIR --screenshot-command PROGRAM]';

function listen(server) {
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(0, '127.0.0.1', () => resolve(server.address().port));
    });
}

function readText(file) {
    try {
        return fs.readFileSync(file, 'utf8');
    } catch {
        return null;
    }
}

// Written beside the file, then renamed over it: a reader never sees half a number.
function writeAtomically(file, text) {
    const temporary = `${file}.${process.pid}.tmp`;
    fs.writeFileSync(temporary, text);
    fs.renameSync(temporary, file);
}

function sendJson(res, status, body) {
    res.writeHead(status, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
    res.end(JSON.stringify(body));
}

function readJsonBody(req) {
    return new Promise((resolve, reject) => {
        let body = '';
        req.setEncoding('utf8');
        req.on('data', (chunk) => {
            body += chunk;
            if (body.length > BODY_LIMIT) reject(new Error('request too large'));
        });
        req.on('end', () => {
            try {
                resolve(JSON.parse(body));
            } catch {
                reject(new Error('not JSON'));
            }
        });
        req.on('error', reject);
    });
}

class DemoDirector {
    constructor({ apps, lightFile, stateFile, backlightFile, log, screenshots }) {
        this.appsDir = path.resolve(apps);
        this.lightFile = lightFile;
        this.stateFile = stateFile;
        this.backlightFile = backlightFile;
        this.logLine = log;
        this.screenshots = screenshots;
        this.signingKey = crypto.randomBytes(32);
        this.kiosks = new Map();
        this.log = [];
        this.light = 1000;
        this.screenState = readText(stateFile);
        this.backlight = readText(backlightFile);
    }

    async start() {
        this.appsServer = http.createServer((req, res) => serveStatic(this.appsDir, req, res));
        this.appsUrl = `http://127.0.0.1:${await listen(this.appsServer)}/`;
        this.presets = presets(this.appsUrl);
        this.current = {
            applications: this.presets[0].applications,
            movementNumber: '3042',
            rollingStockUnitNumber: '2612',
        };
        this.setLight(this.light);

        this.director = await startDirector({ log: this.logLine });
        this.director.on('connection', (kiosk) => this.onConnection(kiosk));
        this.director.on('disconnect', ({ id, reason }) => {
            this.kiosks.delete(id);
            this.record('from kiosk', 'disconnected', reason);
        });
        this.director.on('message', ({ name, data }) => this.onMessage(name, data));

        this.consoleServer = http.createServer((req, res) => this.handle(req, res));
        const port = await listen(this.consoleServer);
        this.consoleHost = `127.0.0.1:${port}`;
        this.consoleUrl = `http://${this.consoleHost}/`;
        this.watcher = setInterval(() => this.watchFiles(), WATCH_INTERVAL_MS);
        return this;
    }

    async stop() {
        clearInterval(this.watcher);
        this.screenshots?.cancel();
        await this.director.stop();
        await Promise.all([this.consoleServer, this.appsServer].map((server) =>
            new Promise((resolve) => {
                server.closeAllConnections();
                server.close(resolve);
            })));
    }

    record(direction, name, data) {
        this.log.unshift({ time: new Date().toISOString(), direction, name, data });
        this.log.length = Math.min(this.log.length, LOG_LENGTH);
    }

    send(name, data) {
        this.current[name] = data;
        const kiosks = this.director.send(name, data);
        this.record('to kiosk', name, data);
        this.screenshots?.take(typeof data === 'object' || name === 'signedToken' ? name : `${name}-${data}`);
        return kiosks;
    }

    // A new kiosk gets the state that the console has set up so far.
    onConnection({ id, deviceIp }) {
        this.kiosks.set(id, { deviceIp, since: new Date().toISOString() });
        this.record('from kiosk', 'connected', { deviceIp });
        this.screenshots?.take('connected', 0);
        for (const name of SENDABLE)
            if (name in this.current) this.send(name, this.current[name]);
    }

    onMessage(name, data) {
        this.record('from kiosk', name, data);
        this.screenshots?.take(name);
        if (name !== 'signToken') return;
        const signature = crypto.createHmac('sha256', this.signingKey).update(String(data)).digest('hex');
        this.send('signedToken', `${data}.${signature}`);
    }

    setLight(level) {
        this.light = level;
        writeAtomically(this.lightFile, `${level}\n`);
    }

    // The state file follows the kiosk's controls; each change is a stage of its own.
    watchFiles() {
        const screenState = readText(this.stateFile);
        if (screenState !== this.screenState) {
            this.screenState = screenState;
            this.screenshots?.take(`screen-state-${String(screenState).trim().replace(/\s+/g, '-')}`);
        }
        this.backlight = readText(this.backlightFile);
    }

    state() {
        return {
            kiosks: [...this.kiosks.values()],
            log: this.log,
            current: this.current,
            presets: this.presets,
            light: this.light,
            screenState: this.screenState,
            backlight: this.backlight,
        };
    }

    // Only this console's own page may call it: the address it was reached by must be the
    // console's (no other host name pointing here), and a POST must come from its own origin.
    async handle(req, res) {
        if (req.headers.host !== this.consoleHost) return res.writeHead(421).end();
        const route = `${req.method} ${new URL(req.url, this.consoleUrl).pathname}`;
        if (route === 'GET /api/state') return sendJson(res, 200, this.state());
        if (req.method === 'GET') return serveStatic(PAGE_DIR, req, res);
        if (req.method !== 'POST') return res.writeHead(405).end();
        if ((req.headers.origin && req.headers.origin !== `http://${this.consoleHost}`)
            || !String(req.headers['content-type']).startsWith('application/json'))
            return res.writeHead(403).end();
        try {
            const body = await readJsonBody(req);
            if (route === 'POST /api/send' && SENDABLE.includes(body.name) && 'data' in body)
                return sendJson(res, 200, { kiosks: this.send(body.name, body.data) });
            if (route === 'POST /api/light' && Number.isInteger(body.level) && body.level >= 0 && body.level <= 65535) {
                this.setLight(body.level);
                return sendJson(res, 200, { light: body.level });
            }
            return sendJson(res, 400, { error: 'unknown request' });
        } catch (error) {
            return sendJson(res, 400, { error: error.message });
        }
    }
}

function parseArguments(argv) {
    const names = {
        '--apps': 'apps',
        '--light-file': 'lightFile',
        '--state-file': 'stateFile',
        '--backlight-file': 'backlightFile',
        '--addresses-file': 'addressesFile',
        '--log': 'log',
        '--screenshots': 'screenshots',
        '--screenshot-command': 'screenshotCommand',
    };
    const options = {};
    for (let i = 0; i < argv.length; i += 2) {
        if (!names[argv[i]] || argv[i + 1] === undefined) throw new Error(usage);
        options[names[argv[i]]] = argv[i + 1];
    }
    if (!options.apps || !options.lightFile || !options.stateFile || !options.backlightFile
        || !options.screenshots !== !options.screenshotCommand)
        throw new Error(usage);
    return options;
}

async function main() {
    let options;
    try {
        options = parseArguments(process.argv.slice(2));
    } catch (error) {
        console.error(error.message);
        process.exit(2);
    }
    const log = options.log ? jsonLog('director', fs.createWriteStream(options.log, { flags: 'a' })) : () => {};
    const screenshots = options.screenshots ? new Screenshots(options.screenshots, options.screenshotCommand) : null;
    const demo = await new DemoDirector({ ...options, log, screenshots }).start();
    if (options.addressesFile)
        writeAtomically(options.addressesFile,
            `CONSOLE_URL=${demo.consoleUrl}\nDIRECTOR_URL=${demo.director.url}\nAPPS_URL=${demo.appsUrl}\n`);
    console.log(`Director console: ${demo.consoleUrl}`);

    const stop = async () => {
        await demo.stop();
        process.exit(0);
    };
    process.once('SIGINT', stop);
    process.once('SIGTERM', stop);
}

if (require.main === module) main();

module.exports = { DemoDirector };
