import QtQuick

// Drawn in the shell window's colours and icon font, read by its ids root and faSolid: a glyph
// button works only inside the shell window.
// qmllint disable unqualified
Item {
    id: glyphButton

    property string text: "\uf0c9"

    signal triggered

    Text {
        id: glyph

        anchors.centerIn: parent
        text: glyphButton.text
        color: root.front
        font.family: faSolid.name
        font.pixelSize: 23
        smooth: true
    }

    GlyphGlow {
        anchors.fill: glyph
        source: glyph
        color: root.back
    }

    MouseArea {
        anchors.fill: parent
        onReleased: glyphButton.triggered()
    }
}
