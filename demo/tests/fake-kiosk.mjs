// The director's side of the kiosk, as the kiosk speaks it: one WebSocket on the kiosk's own
// endpoint path, Engine.IO 3 packets, Socket.IO events "42[name, data]".
import WebSocket from 'ws';

export class FakeKiosk {
    static connect(directorUrl, deviceIp = '127.0.0.1') {
        const kiosk = new FakeKiosk();
        kiosk.ws = new WebSocket(`${directorUrl}/socket.io?EIO=3&transport=websocket&device-ip=${deviceIp}`);
        kiosk.ws.on('message', (text) => kiosk.receive(String(text)));
        return new Promise((resolve, reject) => {
            kiosk.connected = resolve.bind(null, kiosk);
            kiosk.ws.once('error', reject);
        });
    }

    constructor() {
        this.events = [];
        this.waiters = [];
    }

    receive(text) {
        if (text === '40') {
            this.connected();
        } else if (text.startsWith('42')) {
            const [name, data] = JSON.parse(text.slice(2));
            this.events.push({ name, data });
            this.waiters = this.waiters.filter((waiter) => !waiter());
        }
    }

    // The data of the first event of that name not taken yet; events before it are dropped.
    next(name, timeoutMs = 5000) {
        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => reject(new Error(`no "${name}" within ${timeoutMs} ms`)), timeoutMs);
            const take = () => {
                const index = this.events.findIndex((event) => event.name === name);
                if (index < 0) return false;
                const [event] = this.events.splice(0, index + 1).slice(-1);
                clearTimeout(timer);
                resolve(event.data);
                return true;
            };
            if (!take()) this.waiters.push(take);
        });
    }

    send(name, data) {
        this.ws.send('42' + JSON.stringify([name, data]));
    }

    close() {
        this.ws.terminate();
    }
}
