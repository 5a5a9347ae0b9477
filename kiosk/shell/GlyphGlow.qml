import QtQuick

// The glow around a glyph button's glyph: the glyph's alpha blurred with a Gaussian over 15
// pixels on every side, along the rows into a layer and then along the columns, strengthened by
// the spread, in `color`, with the glyph drawn again on top. Item for item and value for value it
// is the Glow of Qt's graphical-effects compatibility module with radius 15, 100 samples and
// spread 0.4; only the blur's shader is its own (glyphglow.frag), one that the GL driver compiles
// in a fraction of the time.
// It is drawn from the second frame on: the first frame then waits for none of its layers, which
// on a cold start cost the GL driver a quarter of a second to set up.
Item {
    id: glyphGlow

    required property Item source
    property color color: "black"

    readonly property int radius: 15
    // Taps on either side of a pixel: 0.3 pixels apart over the radius.
    readonly property int reach: 50
    readonly property real spread: 0.4
    readonly property int paddedWidth: width + 2 * radius
    readonly property int paddedHeight: height + 2 * radius

    visible: false

    Connections {
        id: firstFrame

        function onFrameSwapped() {
            glyphGlow.visible = true;
            firstFrame.enabled = false;
        }

        target: glyphGlow.Window.window
    }

    // The glyph with a transparent border of the radius left and right.
    ShaderEffectSource {
        id: paddedSource

        sourceItem: glyphGlow.source
        sourceRect: Qt.rect(-glyphGlow.radius, 0, glyphGlow.paddedWidth, glyphGlow.height)
        smooth: true
    }

    ShaderEffect {
        id: alongRows

        readonly property Item source: paddedSource
        readonly property real spread: glyphGlow.radius / glyphGlow.reach
        readonly property vector2d dirstep: Qt.vector2d(1 / glyphGlow.paddedWidth, 0)
        readonly property color color: "white"
        readonly property real thickness: 1 - glyphGlow.spread * 0.98
        readonly property int reach: glyphGlow.reach

        width: glyphGlow.paddedWidth
        height: glyphGlow.height
        visible: false
        blending: false
        // With a transparent border of the radius above and below, for the second pass.
        layer.enabled: true
        layer.smooth: true
        layer.sourceRect: Qt.rect(0, -glyphGlow.radius, width, glyphGlow.paddedHeight)
        vertexShader: "glyphglow.vert.qsb"
        fragmentShader: "glyphglow.frag.qsb"
    }

    ShaderEffect {
        readonly property Item source: alongRows
        readonly property real spread: alongRows.spread
        readonly property vector2d dirstep: Qt.vector2d(0, 1 / glyphGlow.paddedHeight)
        readonly property color color: glyphGlow.color
        readonly property real thickness: alongRows.thickness
        readonly property int reach: glyphGlow.reach

        x: -glyphGlow.radius
        y: -glyphGlow.radius
        width: glyphGlow.paddedWidth
        height: glyphGlow.paddedHeight
        vertexShader: "glyphglow.vert.qsb"
        fragmentShader: "glyphglow.frag.qsb"
    }

    // The glyph once more, over its glow.
    ShaderEffect {
        readonly property Item source: paddedSource

        x: -glyphGlow.radius
        width: glyphGlow.paddedWidth
        height: glyphGlow.height
    }
}
