import QtQuick
import "cabvisibility.js" as CabVisibility

// Reads the shell window's colours and cab state (root) and switches its framework object's
// application: a menu button works only inside the shell window.
// qmllint disable unqualified
Rectangle {
    id: menuButton

    property string text: ""
    property string app: ""
    property bool alwaysVisible: true
    property bool visibleInOperatedCab: true
    property bool visibleInNonOperatedCab: true
    // The menu counts the buttons it shows with it.
    readonly property bool shownInCab: CabVisibility.isShown(menuButton, root)

    visible: shownInCab
    color: root.front
    radius: 6

    Text {
        anchors.centerIn: parent
        text: menuButton.text
        // The director's text, never markup.
        textFormat: Text.PlainText
        color: root.back
        font.family: "Ozna Sans"
        font.pixelSize: 18
        font.bold: true
    }

    MouseArea {
        anchors.fill: parent
        onReleased: {
            framework.currentApp = menuButton.app;
            framework.showMenu = false;
        }
    }
}
