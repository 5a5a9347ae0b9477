import QtQuick
import QtTest

// Benchmark: switching the current application between two loaded views. For each switch: is
// the new application already in the scene when currentApp changes (so that the next frame
// shows it), how many frames until a frame shows it, and the time to the next frame.
AppViewFixture {
    id: fixture

    TestCase {
        id: testCase

        function shows(colour) {
            return String(grabImage(fixture).pixel(512, 384)) === colour;
        }

        function test_switch_frames() {
            const colours = {
                "red": "#ff0000",
                "blue": "#0000ff"
            };
            const views = Object.keys(colours).map(name => fixture.createView({
                            "name": name,
                            "url": fixture.page("colour.html?colour=" + colours[name].substring(1))
                        }));
            fixture.framework.currentApp = "red";
            for (const view of views)
                tryCompare(view, "loaded", true, 30000);
            tryVerify(() => shows(colours.red), 10000);
            const window = fixture.Window.window;
            let swaps = 0;
            const countSwap = () => ++swaps;
            window.frameSwapped.connect(countSwap);
            const switches = 20;
            const frames = [];
            const toNextFrame = [];
            for (let i = 0; i < switches; ++i) {
                const target = i % 2 === 0 ? "blue" : "red";
                wait(200);
                const swapsBefore = swaps;
                const changedAt = Date.now();
                fixture.framework.currentApp = target;
                let frameCount = shows(colours[target]) ? 1 : 0;
                tryVerify(() => swaps > swapsBefore, 2000);
                toNextFrame.push(Date.now() - changedAt);
                while (frameCount === 0) {
                    const seen = swaps;
                    tryVerify(() => swaps > seen, 2000);
                    if (shows(colours[target]))
                        frameCount = swaps - swapsBefore;
                }
                frames.push(frameCount);
            }
            window.frameSwapped.disconnect(countSwap);
            toNextFrame.sort((a, b) => a - b);
            const onScreen = "frames until the new application is on screen " + JSON.stringify(frames) + ", next frame " + frames.filter(count => count === 1).length + " of " + switches;
            const nextFrame = "time to the next frame median " + toNextFrame[Math.floor(switches / 2)] + " ms, max " + toNextFrame[switches - 1] + " ms";
            console.log("switching " + switches + " times: " + onScreen + "; " + nextFrame);
        }

        name: "ViewsSwitch"
        when: windowShown
    }
}
