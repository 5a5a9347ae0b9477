// Polling for the tests: waitFor(condition, timeoutMs, what) calls condition (which may be async)
// every 20 ms until it gives a truthy value, and returns that value. A condition that throws has
// not been met yet; at the time-out the error names what was awaited, and the last error thrown.
import { setTimeout as sleep } from 'node:timers/promises';

export async function waitFor(condition, timeoutMs, what) {
    const deadline = performance.now() + timeoutMs;
    let lastError;
    for (;;) {
        try {
            const result = await condition();
            if (result)
                return result;
        } catch (error) {
            lastError = error;
        }
        if (performance.now() > deadline)
            throw new Error(`timed out waiting for ${what}${lastError ? `: ${lastError.message}` : ''}`);
        await sleep(20);
    }
}
