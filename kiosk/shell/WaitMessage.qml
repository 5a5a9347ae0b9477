import QtQuick
import QtQuick.Controls

// Draws only: presses pass to whatever lies below. Its texts, which may hold an application's
// name, are drawn as plain text in the shell window's background colour, read by the window's id
// root: a wait screen works only inside the shell window.
// qmllint disable unqualified
Rectangle {
    id: waitMessage

    property string text: "Aan het verbinden..."
    property string subText: ""

    BusyIndicator {
        id: busyIndicator

        objectName: "busyIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 280
        // A hidden indicator that kept running would keep the scene redrawing at full rate.
        running: waitMessage.visible
    }

    Text {
        id: mainText

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: busyIndicator.bottom
        anchors.topMargin: 16
        text: waitMessage.text
        textFormat: Text.PlainText
        color: root.back
        font.family: "Ozna Sans"
        font.pixelSize: 26
        font.bold: false
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: mainText.bottom
        anchors.topMargin: 5
        text: waitMessage.subText
        textFormat: Text.PlainText
        color: root.back
        font.family: "Ozna Sans"
        font.pixelSize: 18
        font.bold: false
    }
}
