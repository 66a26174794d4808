import QtQuick 2.15
import QtTest 1.2
import screens 1.0
import utils 1.0

Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: screenComponent
        Item {
            property alias screen: screen
            StandardScreen {
                id: screen
                captionText: "Raster"
            }
        }
    }

    Component {
        id: fullScreenComponent
        Item {
            property alias screen: screen
            FullScreen {
                id: screen
                captionText: "Full"
            }
        }
    }

    Component {
        id: geometryComponent
        VirtualGeometry {}
    }

    TestCase {
        name: "Geometry"
        when: windowShown

        function test_scaleFactor_data() {
            return [
                { tag: "reference", w: 2560, h: 1600, scale: 1.0 },
                { tag: "half", w: 1280, h: 800, scale: 0.5 },
                { tag: "wide screen", w: 1920, h: 1080, scale: 0.675 },
                { tag: "tall screen", w: 1200, h: 1920, scale: 1200 / 2560 }
            ]
        }

        function test_scaleFactor(data) {
            var g = createTemporaryObject(geometryComponent, root, { width: data.w, height: data.h })
            fuzzyCompare(g.scaleFactor, data.scale, 1e-9)
            fuzzyCompare(g.pixelPos(100), 100 * data.scale, 1e-9)
        }

        function test_raster_data() {
            return [
                // The raster is centred: margins (2560 - 2410) / 2 = 75 and (1600 - 1568) / 2 = 16.
                { tag: "reference", w: 2560, h: 1600, s: 1.0, hm: 75, vm: 16 },
                { tag: "half", w: 1280, h: 800, s: 0.5, hm: 37.5, vm: 8 },
                { tag: "wide screen", w: 1920, h: 1080, s: 0.675, hm: (1920 - 0.675 * 2410) / 2, vm: (1080 - 0.675 * 1568) / 2 }
            ]
        }

        function test_raster(data) {
            var holder = createTemporaryObject(screenComponent, root, { width: data.w, height: data.h })
            var s = holder.screen
            fuzzyCompare(s.horizontalMargin, data.hm, 1e-6)
            fuzzyCompare(s.verticalMargin, data.vm, 1e-6)
            fuzzyCompare(s.columnPos(0), data.hm + 10 * data.s, 1e-6)
            fuzzyCompare(s.columnPos(22), data.hm + (10 + 22 * 100) * data.s, 1e-6)
            fuzzyCompare(s.rowPos(0), data.vm + 4 * data.s, 1e-6)
            // The client-area gap is added once, from row 1 on.
            fuzzyCompare(s.rowPos(1), data.vm + (4 + 78 + 10) * data.s, 1e-6)
            fuzzyCompare(s.rowPos(2), data.vm + (4 + 156 + 10) * data.s, 1e-6)
            fuzzyCompare(s.columnsWidth(6), 590 * data.s, 1e-6)
            fuzzyCompare(s.rowsHeight(2), 156 * data.s, 1e-6)
            fuzzyCompare(s.controlWidth(6), 582 * data.s, 1e-6)
            fuzzyCompare(s.controlHeight(2), 148 * data.s, 1e-6)

            // The raster fits the screen and is centred horizontally.
            var right = s.columnPos(0) + s.columnsWidth(24)
            fuzzyCompare(data.w - right, s.columnPos(0), 1e-6)
            verify(s.rowPos(2) + s.rowsHeight(18) <= data.h + 1e-6)

            var caption = findChild(s, "captionBar")
            var close = findChild(s, "closeButton")
            var client = findChild(s, "clientArea")
            fuzzyCompare(caption.width, s.columnsWidth(22), 1e-6)
            fuzzyCompare(close.x, s.columnPos(22), 1e-6)
            fuzzyCompare(client.y, s.rowPos(2), 1e-6)
            fuzzyCompare(client.width, s.columnsWidth(24), 1e-6)
            fuzzyCompare(client.height, s.rowsHeight(18), 1e-6)
            s.closeButtonVisible = false
            fuzzyCompare(caption.width, s.columnsWidth(24), 1e-6)
            verify(!close.visible)
        }

        function test_fullScreenLayout() {
            var holder = createTemporaryObject(fullScreenComponent, root, { width: 1920, height: 1080 })
            var s = holder.screen
            var caption = findChild(s, "captionBar")
            var close = findChild(s, "closeButton")
            var client = findChild(s, "clientArea")
            var bar = findChild(s, "controlBar")
            // Caption and control bar are two rows high and span the window; the client area lies between.
            fuzzyCompare(caption.height, s.rowsHeight(2), 1e-6)
            fuzzyCompare(caption.width + close.width, 1920, 1e-6)
            fuzzyCompare(close.x + close.width, 1920, 1e-6)
            fuzzyCompare(bar.y + bar.height, 1080, 1e-6)
            fuzzyCompare(bar.width, 1920, 1e-6)
            fuzzyCompare(client.y, caption.height, 1e-6)
            fuzzyCompare(client.y + client.height, bar.y, 1e-6)
            s.closeButtonVisible = false
            fuzzyCompare(caption.width, 1920, 1e-6)
        }
    }
}
