import QtQuick

// Placed and drawn by the shell window's size, colours and font (root, oznaSans), and opens the
// menu through its framework object: the MENU button works only inside the shell window.
// qmllint disable unqualified
Rectangle {
    x: root.width * 0.5 - width / 2
    y: root.height - height - 10
    width: 100
    height: 40
    color: root.front
    radius: 6
    border.width: 2
    border.color: root.back

    Text {
        anchors.centerIn: parent
        text: "MENU"
        color: root.back
        font.family: oznaSans.name
        font.pixelSize: 19
        font.bold: true
    }

    MouseArea {
        anchors.fill: parent
        onReleased: framework.showMenu = !framework.showMenu
    }
}
