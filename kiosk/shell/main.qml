import QtQuick
import QtQuick.Window

Window {
    id: root

    x: 0
    y: 0
    width: 1024
    height: 768
    visible: true
}
