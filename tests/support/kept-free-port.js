// Ports for test servers that listen later, or again after a stop, and must find their port free
// then: ports below the range that the system hands out for port 0 and for outgoing connections
// (ip_local_port_range). On a busy machine a port 0 one, free when it was picked, can be given to
// another program before the server listens on it.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';

const FIRST_UNPRIVILEGED_PORT = 1024;
const ATTEMPTS = 64;

// Calls listen(port) with such ports, from a random one on, until it does not reject with
// EADDRINUSE; resolves with what listen resolves with.
export async function listenOnPortKeptFree(listen) {
    const handedOutFrom = Number(readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'utf8').split(/\s+/)[0]);
    const count = handedOutFrom - FIRST_UNPRIVILEGED_PORT;
    const first = Math.floor(Math.random() * count);
    for (let i = 0; i < ATTEMPTS; i++) {
        try {
            return await listen(FIRST_UNPRIVILEGED_PORT + ((first + i) % count));
        } catch (error) {
            if (error.code !== 'EADDRINUSE')
                throw error;
        }
    }
    throw new Error(`no free port from ${FIRST_UNPRIVILEGED_PORT} to ${handedOutFrom - 1}`);
}

// Such a port on 127.0.0.1 that is free now, for a program that listens on it later.
export function portKeptFree() {
    return listenOnPortKeptFree((port) => new Promise((resolve, reject) => {
        const server = createServer();
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => server.close(() => resolve(port)));
    }));
}
