'use strict';
// Serves the files below one folder over HTTP GET; nothing outside it, no listings. A path
// that is not a well-formed file name (a broken escape, a NUL byte) is refused with 400.
// The path is the request's own, or the part of it that the caller gives (still escaped).

const fs = require('fs');
const path = require('path');

const TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.json': 'application/json',
    '.png': 'image/png',
};

// The path (the request's own when none is given), decoded; null when it cannot be a file name.
function decodedPath(req, pathname) {
    try {
        const urlPath = decodeURIComponent(pathname ?? new URL(req.url, 'http://localhost').pathname);
        return urlPath.includes('\0') ? null : urlPath;
    } catch {
        return null;
    }
}

function serveStatic(root, req, res, pathname) {
    const urlPath = decodedPath(req, pathname);
    if (urlPath === null) {
        res.writeHead(400).end();
        return;
    }
    let file = path.resolve(root, '.' + urlPath);
    if (file !== root && !file.startsWith(root + path.sep)) {
        res.writeHead(403).end();
        return;
    }
    if (urlPath.endsWith('/')) file = path.join(file, 'index.html');
    fs.readFile(file, (error, content) => {
        if (error) {
            res.writeHead(404).end();
            return;
        }
        res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
        res.end(content);
    });
}

module.exports = { serveStatic };
