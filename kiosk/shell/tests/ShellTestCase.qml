import QtQuick
import QtTest
import KioskTest
import "qrc:/log.js" as Log

// A test case around a fresh shell window ("qrc:/main") per test, with the deployment
// commands replaced by the recording fakes (PATH and FAKE_COMMAND_LOG set by CMake).
TestCase {
    id: shellTestCase

    property var shell: null
    property int callLogStart: 0

    // A shell window with the settings, and with the window's other properties as given (such as
    // settingsError, as the host gives it). Without settings it writes every line (logLevel
    // "debug"); with null it has none, as when the settings file cannot be read.
    function createShell(settings, properties) {
        const component = Qt.createComponent("qrc:/main");
        verify(component.status === Component.Ready, component.errorString());
        callLogStart = TestSupport.readFile(TestSupport.env("FAKE_COMMAND_LOG")).length;
        TestSupport.clearLog();
        const given = settings === undefined ? {
            "logLevel": "debug"
        } : settings;
        // With null the shell reads appSettings, which this runner leaves undefined.
        shell = component.createObject(null, Object.assign(given === null ? {} : {
                    "settings": given
                }, properties));
        verify(shell !== null);
        // The window's content takes the window's size once the window is on the screen.
        tryVerify(() => shell.contentItem.width === shell.width && shell.contentItem.height === shell.height);
        return shell;
    }

    function part(objectName) {
        const found = findChild(shell, objectName);
        verify(found !== null, "the shell has no " + objectName);
        return found;
    }

    // The arguments of every run of the command since the shell was created, one text each.
    function calls(command) {
        const log = TestSupport.readFile(TestSupport.env("FAKE_COMMAND_LOG")).substring(callLogStart);
        return log.split("\n").filter(line => line.startsWith(command + " ")).map(line => line.substring(command.length + 1));
    }

    // Waits until the runs of the command are the expected ones: a change made in the same
    // event-loop turn as an earlier run reaches the command once that turn is over.
    function tryCompareCalls(command, expected) {
        tryVerify(() => JSON.stringify(calls(command)) === JSON.stringify(expected), 5000, "runs of " + command + " other than " + JSON.stringify(expected));
    }

    // The menu's buttons in their order in the panel, hidden ones included.
    function menuButtons() {
        const flow = part("menuPanel").children[0];
        return Array.from(flow.children).filter(child => child.app !== undefined);
    }

    function releaseOn(item) {
        mousePress(item);
        mouseRelease(item);
    }

    function cleanup() {
        if (shell)
            shell.destroy();
        shell = null;
        Log.setThreshold(undefined); // qmllint disable unqualified
    }

    when: windowShown
}
