// One JSON object per line, so that tests and people can both read what a test server did.

function jsonLog(source, stream = process.stdout) {
    return (what, fields = {}) => {
        stream.write(JSON.stringify({ time: new Date().toISOString(), source, what, ...fields }) + '\n');
    };
}

export { jsonLog };
