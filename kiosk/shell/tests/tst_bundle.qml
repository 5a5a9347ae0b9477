import QtQuick
import QtTest

// The fonts of the resource bundle register the families that the shell names.
TestCase {
    id: testCase

    function test_fonts_data() {
        return [{
                "tag": "icon font",
                "source": "qrc:/fa-solid-900.ttf",
                "family": "Font Awesome 5 Free",
                "weight": Font.Normal
            }, {
                "tag": "Ozna Sans regular",
                "source": "qrc:/OZNASANS__.TTF",
                "family": "Ozna Sans",
                "weight": Font.Normal
            }, {
                "tag": "Ozna Sans bold",
                "source": "qrc:/OZNASANBOL.TTF",
                "family": "Ozna Sans",
                "weight": Font.Bold
            }];
    }

    function test_fonts(data) {
        const loader = createTemporaryQmlObject("import QtQuick; FontLoader {}", testCase);
        loader.source = data.source;
        tryCompare(loader, "status", FontLoader.Ready);
        compare(loader.name, data.family);
        compare(loader.font.weight, data.weight);
    }

    name: "Bundle"
}
