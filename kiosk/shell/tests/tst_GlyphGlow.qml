import QtQuick
import QtTest
import Qt5Compat.GraphicalEffects
import "qrc:/"

// The glyph buttons' glow draws what the Glow of Qt's graphical-effects compatibility module
// draws with radius 15, 100 samples and spread 0.4, pixel for pixel: both glyphs, in day and
// night colours, upright and turned as the day/night button turns. With KIOSK_TEST_OPENGL_ES=1
// the scene graph draws on an OpenGL ES context, as on the panel's display (eglfs), where the
// shaders' GLSL ES variants are used.
Item {
    id: scene

    // A glyph as a glyph button shows it, in a 61 by 61 item over the wait screen's colour; the
    // effect declared inside lies beside the glyph.
    component GlyphCell: Rectangle {
        id: cell

        property alias glyph: glyph
        property string text
        property color back
        property real glyphRotation: 0
        default property alias effects: button.data

        width: 61
        height: 61

        Item {
            id: button

            anchors.fill: parent
            rotation: cell.glyphRotation

            Text {
                id: glyph

                anchors.centerIn: parent
                text: cell.text
                color: cell.color
                font.family: iconFont.name
                font.pixelSize: 23
                smooth: true
            }
        }
    }

    width: 200
    height: 100

    FontLoader {
        id: iconFont

        source: "qrc:/fa-solid-900.ttf"
    }

    GlyphCell {
        id: ours

        x: 10
        y: 10

        GlyphGlow {
            anchors.fill: ours.glyph
            source: ours.glyph
            color: ours.back
        }
    }

    GlyphCell {
        id: qts

        x: 110
        y: 10

        Glow {
            anchors.fill: qts.glyph
            source: qts.glyph
            radius: 15
            samples: 100
            color: qts.back
            spread: 0.4
        }
    }

    TestCase {
        function initTestCase() {
            const wanted = testSupport.env("KIOSK_TEST_OPENGL_ES") === "1";
            const gles = scene.GraphicsInfo.renderableType === GraphicsInfo.SurfaceFormatOpenGLES;
            if (wanted && !gles)
                skip("no OpenGL ES context on this display");
            verify(gles === wanted, "an OpenGL ES context only when asked for");
        }

        function test_glow_data() {
            const day = {
                "front": "#d1d1d1",
                "back": "#282828"
            };
            const night = {
                "front": "#555555",
                "back": "#020b17"
            };
            return [{
                    "tag": "power by day",
                    "text": "\uf011",
                    "colours": day,
                    "rotation": 0
                }, {
                    "tag": "power at night",
                    "text": "\uf011",
                    "colours": night,
                    "rotation": 0
                }, {
                    "tag": "day/night by day",
                    "text": "\uf042",
                    "colours": day,
                    "rotation": 225
                }, {
                    "tag": "day/night at night",
                    "text": "\uf042",
                    "colours": night,
                    "rotation": 45
                }];
        }

        function test_glow(data) {
            tryCompare(iconFont, "status", FontLoader.Ready);
            for (const cell of [ours, qts]) {
                cell.text = data.text;
                cell.color = data.colours.front;
                cell.back = data.colours.back;
                cell.glyphRotation = data.rotation;
            }
            waitForRendering(scene);
            const mine = grabImage(ours);
            const reference = grabImage(qts);
            let differing = 0;
            let darkened = 0;
            for (let y = 0; y < ours.height; ++y) {
                for (let x = 0; x < ours.width; ++x) {
                    if (String(mine.pixel(x, y)) !== String(reference.pixel(x, y)))
                        ++differing;
                    if (!Qt.colorEqual(mine.pixel(x, y), data.colours.front))
                        ++darkened;
                }
            }
            compare(differing, 0, "pixels that differ from Qt's Glow");
            // The glyph has the background's colour: only its glow shows it.
            verify(darkened > 200, darkened + " pixels of the glow");
        }

        name: "GlyphGlow"
        when: windowShown
    }
}
