pragma ComponentBehavior: Bound
import QtQuick

// The application menu overlay. A release outside the buttons reaches this area itself.
MouseArea {
    id: menu

    function createMenuButton(app) {
        apps.append(app);
    }

    function deleteObjects() {
        apps.clear();
    }

    ListModel {
        id: apps

        // Entries come from the director as they are, like those of the shell's view lists: a
        // field may differ in type between entries.
        dynamicRoles: true
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.6
    }

    Rectangle {
        id: panel

        readonly property int maxHorizontalButtons: 5
        readonly property int buttonWidth: 180
        readonly property int buttonHeight: 150
        readonly property int maxWidth: 10 + (10 + buttonWidth) * maxHorizontalButtons
        readonly property int shownButtons: {
            let shown = 0;
            for (let i = 0; i < buttons.count; ++i) {
                const button = buttons.itemAt(i);
                if (button && button.shownInCab)
                    ++shown;
            }
            return shown;
        }

        objectName: "menuPanel"
        anchors.centerIn: parent
        width: Math.min(maxWidth, 10 + (10 + buttonWidth) * shownButtons)
        height: Math.max(170, buttonFlow.implicitHeight + 20)
        // The shell window's background colour, by its id: the menu works only inside the window.
        color: root.back // qmllint disable unqualified
        radius: 8

        Flow {
            id: buttonFlow

            anchors.horizontalCenter: parent.horizontalCenter
            y: 10
            width: parent.width - 20
            spacing: 10

            Repeater {
                id: buttons

                model: apps

                MenuButton {
                    required property var model

                    width: panel.buttonWidth
                    height: panel.buttonHeight
                    text: model.menuText
                    app: model.name
                    alwaysVisible: model.alwaysVisible
                    visibleInOperatedCab: model.visibleInOperatedCab
                    visibleInNonOperatedCab: model.visibleInNonOperatedCab
                }
            }
        }
    }
}
