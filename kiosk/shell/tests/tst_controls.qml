import QtQuick
import QtTest

// The menu, the MENU button and the glyph buttons inside the shell window.
ShellTestCase {
    id: testCase

    function entry(name, cab) {
        return {
            "name": name,
            "menuText": name.toUpperCase(),
            "alwaysVisible": cab === undefined,
            "visibleInOperatedCab": cab === "operated_cab",
            "visibleInNonOperatedCab": cab === "non_operated_cab"
        };
    }

    function scenePosition(item) {
        const position = item.mapToItem(null, 0, 0);
        return [position.x, position.y];
    }

    function test_menu_geometry_data() {
        const five = ["a", "b", "c", "d", "e"].map(name => entry(name)); // qmllint disable
        // panel: x, y, width, height; buttons: the shown buttons with their top left corners.
        return [{
                "tag": "no entries",
                "entries": [],
                "panel": [507, 299, 10, 170],
                "buttons": []
            }, {
                "tag": "one entry",
                "entries": [entry("qor")],
                "panel": [412, 299, 200, 170],
                "buttons": [["qor", 422, 309]]
            }, {
                "tag": "five entries",
                "entries": five,
                "panel": [32, 299, 960, 170],
                "buttons": [["a", 42, 309], ["b", 232, 309], ["c", 422, 309], ["d", 612, 309], ["e", 802, 309]]
            }, {
                "tag": "six entries",
                "entries": five.concat([entry("f")]),
                "panel": [32, 219, 960, 330],
                "buttons": [["a", 42, 229], ["b", 232, 229], ["c", 422, 229], ["d", 612, 229], ["e", 802, 229], ["f", 42, 389]]
            }, {
                "tag": "entry hidden by the cab rule",
                "entries": [entry("a"), entry("tolva", "operated_cab"), entry("c")],
                "panel": [317, 299, 390, 170],
                "buttons": [["a", 327, 309], ["c", 517, 309]]
            }, {
                "tag": "entry shown in the operated cab",
                "operatedCab": true,
                "entries": [entry("a"), entry("tolva", "operated_cab"), entry("depot", "non_operated_cab")],
                "panel": [317, 299, 390, 170],
                "buttons": [["a", 327, 309], ["tolva", 517, 309]]
            }, {
                "tag": "entry shown in a non-operated cab",
                "operatedCab": false,
                "entries": [entry("a"), entry("tolva", "operated_cab"), entry("depot", "non_operated_cab")],
                "panel": [317, 299, 390, 170],
                "buttons": [["a", 327, 309], ["depot", 517, 309]]
            }];
    }

    function test_menu_geometry(data) {
        createShell();
        if (data.operatedCab !== undefined) {
            shell.gotOperatedCab = true;
            shell.isOperatedCab = data.operatedCab;
        }
        const navbar = part("navbar");
        data.entries.forEach(app => navbar.createMenuButton(app));
        part("framework").showMenu = true;
        verify(navbar.visible);
        const panel = part("menuPanel");
        waitForItemPolished(panel.children[0]);
        compare(scenePosition(panel).concat([panel.width, panel.height]), data.panel);
        compare(menuButtons().filter(button => button.visible).map(button => [button.app].concat(scenePosition(button))), data.buttons);
        navbar.deleteObjects();
        compare(menuButtons(), []);
        compare(panel.width, 10);
    }

    function test_cab_change_resizes_the_menu() {
        createShell();
        const navbar = part("navbar");
        navbar.createMenuButton(entry("a"));
        navbar.createMenuButton(entry("tolva", "operated_cab"));
        part("framework").showMenu = true;
        const panel = part("menuPanel");
        compare(panel.width, 200);
        shell.gotOperatedCab = true;
        shell.isOperatedCab = true;
        compare(panel.width, 390);
        shell.isOperatedCab = false;
        compare(panel.width, 200);
    }

    function test_press_slid_off_data() {
        // start: the control pressed; effect: what must hold after the release at 10, 10.
        return [{
                "tag": "day/night button",
                "start": "dayNightButton",
                "effect": (shell, framework) => shell.nightMode
            }, {
                "tag": "power button",
                "start": "screenDisableButton",
                "effect": (shell, framework) => framework.screenDisabled
            }, {
                "tag": "MENU button",
                "start": "menuOpenButton",
                "effect": (shell, framework) => framework.showMenu
            }, {
                "tag": "menu entry",
                "menu": true,
                "start": "tolva",
                "effect": (shell, framework) => !framework.showMenu && framework.currentApp === "tolva" && framework.lastApp === "qor"
            }, {
                "tag": "menu entry of the current application",
                "menu": true,
                "start": "qor",
                "effect": (shell, framework) => !framework.showMenu && framework.currentApp === "qor" && framework.lastApp === "qor"
            }, {
                "tag": "menu background",
                "menu": true,
                "start": "navbar",
                "effect": (shell, framework) => !framework.showMenu
            }];
    }

    function test_press_slid_off(data) {
        createShell();
        shell.canLoadClientApps = true;
        const framework = part("framework");
        if (data.menu) {
            part("navbar").createMenuButton(entry("qor"));
            part("navbar").createMenuButton(entry("tolva"));
            framework.showMenu = true;
            waitForItemPolished(part("menuPanel").children[0]);
        }
        const control = data.menu && data.start !== "navbar" ? menuButtons().find(button => button.app === data.start) : part(data.start);
        // The menu background is pressed beside the panel.
        const x = data.start === "navbar" ? 20 : control.width / 2;
        const y = data.start === "navbar" ? 20 : control.height / 2;
        mousePress(control, x, y);
        mouseMove(shell.contentItem, 500, 40);
        mouseMove(shell.contentItem, 10, 10);
        verify(!data.effect(shell, framework), "nothing happens on the press");
        mouseRelease(shell.contentItem, 10, 10);
        verify(data.effect(shell, framework));
    }

    function test_wait_screen_lets_presses_through() {
        createShell();
        verify(part("connecting").visible);
        releaseOn(part("menuOpenButton"));
        verify(part("framework").showMenu);
    }

    function test_wait_screen_busy_only_while_shown() {
        createShell();
        const busyIndicator = findChild(part("connecting"), "busyIndicator");
        verify(busyIndicator.running);
        shell.canLoadClientApps = true;
        verify(!part("connecting").visible);
        verify(!busyIndicator.running);
    }

    function test_release_without_press_on_the_control() {
        createShell();
        const button = part("dayNightButton");
        mousePress(shell.contentItem, 10, 10);
        mouseMove(button);
        mouseRelease(button);
        verify(!shell.nightMode);
    }

    function test_menu_open_button_colours_data() {
        return [{
                "tag": "day",
                "nightMode": false,
                "front": "#d1d1d1",
                "back": "#282828"
            }, {
                "tag": "night",
                "nightMode": true,
                "front": "#555555",
                "back": "#020b17"
            }];
    }

    function test_menu_open_button_colours(data) {
        createShell();
        shell.canLoadClientApps = true;
        shell.nightMode = data.nightMode;
        const button = part("menuOpenButton");
        compare(scenePosition(button).concat([button.width, button.height]), [462, 718, 100, 40]);
        waitForRendering(shell.contentItem);
        const image = grabImage(shell.contentItem);
        // Beside the button, its 2-pixel border, its face beside the label.
        compare(String(image.pixel(455, 738)), data.back);
        compare(String(image.pixel(462, 738)), data.back);
        compare(String(image.pixel(463, 738)), data.back);
        compare(String(image.pixel(466, 738)), data.front);
        compare(String(image.pixel(512, 720)), data.front);
    }

    name: "Controls"
}
