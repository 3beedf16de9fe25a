/*
 * Table-driven checks of the arithmetic that puts a window against the left or right side of a
 * monitor. A placement row carries the inputs and then the expected position, edge and height
 * ratio; the test passes the inputs on as one aggregate and compares the result field by field.
 * The ratio is the share of the way from the topmost to the lowest allowed y, so it can be turned
 * back into a position later.
 */
#include "core/WindowEdgePlacement.h"

#include <QTest>

// Docking the floating window on the primary monitor: margins, edges and heights.
class tst_WindowEdgePlacement : public QObject {
    Q_OBJECT

private slots:
    void placement_data()
    {
        QTest::addColumn<QRect>("monitor");
        QTest::addColumn<QSize>("physical");
        QTest::addColumn<QRect>("window");
        QTest::addColumn<int>("margin");
        QTest::addColumn<QString>("edge");
        QTest::addColumn<bool>("useRatio");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("placedEdge");
        QTest::addColumn<double>("yRatio");

        const QRect fullHd(0, 0, 1920, 1080);
        const QSize fullHdMode(1920, 1080);
        const QRect window(500, 300, 300, 200);
        // Travel from minY 10 to maxY 870.
        QTest::newRow("left edge") << fullHd << fullHdMode << window << 10 << "left" << false << 0.0 << 10 << 300
                                   << "left" << 290.0 / 860.0;
        QTest::newRow("right edge") << fullHd << fullHdMode << window << 10 << "right" << false << 0.0 << 1610 << 300
                                    << "right" << 290.0 / 860.0;
        // The monitor's origin counts: x is -1920 + 1920 - 300 - 10 = -310, and a y of 50 is
        // raised to 100 + 10.
        QTest::newRow("monitor elsewhere") << QRect(-1920, 100, 1920, 1080) << fullHdMode << QRect(-900, 50, 300, 200)
                                           << 10 << "right" << false << 0.0 << -310 << 110 << "right" << 0.0;
        // A scaled desktop: 1280 units for a 1920-pixel mode turn a margin of 10 into 7.
        QTest::newRow("scaled desktop") << QRect(0, 0, 1280, 720) << fullHdMode << QRect(0, 0, 300, 200) << 10 << "left"
                                        << false << 0.0 << 7 << 7 << "left" << 0.0;
        QTest::newRow("negative margin") << fullHd << fullHdMode << QRect(100, 0, 300, 200) << -5 << "left" << false
                                         << 0.0 << 0 << 0 << "left" << 0.0;
        // Without a usable edge the window's centre decides: 809 + 150 = 959 is left of the middle
        // at 960, while 810 in the next row gives exactly 960 and goes right.
        QTest::newRow("centre left of middle") << fullHd << fullHdMode << QRect(809, 300, 300, 200) << 10 << "" << false
                                               << 0.0 << 10 << 300 << "left" << 290.0 / 860.0;
        QTest::newRow("centre exactly in the middle") << fullHd << fullHdMode << QRect(810, 300, 300, 200) << 10 << ""
                                                      << false << 0.0 << 1610 << 300 << "right" << 290.0 / 860.0;
        // Edge names are case-sensitive, so this one names no edge and the centre at 160 decides.
        QTest::newRow("unknown edge is the nearer one")
            << fullHd << fullHdMode << QRect(10, 300, 300, 200) << 10 << "Left" << false << 0.0 << 10 << 300 << "left"
            << 290.0 / 860.0;
        QTest::newRow("edge text trimmed")
            << fullHd << fullHdMode << window << 10 << " left " << false << 0.0 << 10 << 300 << "left" << 290.0 / 860.0;
        QTest::newRow("top clamped") << fullHd << fullHdMode << QRect(500, -40, 300, 200) << 10 << "right" << false
                                     << 0.0 << 1610 << 10 << "right" << 0.0;
        // With useRatio the window's own y of 300 is ignored: 10 + 0.5 * 860 = 440.
        QTest::newRow("ratio half") << fullHd << fullHdMode << window << 10 << "right" << true << 0.5 << 1610 << 440
                                    << "right" << 0.5;
        QTest::newRow("ratio above 1 is maxY")
            << fullHd << fullHdMode << window << 10 << "left" << true << 1.7 << 10 << 870 << "left" << 1.0;
        QTest::newRow("ratio below 0 is minY")
            << fullHd << fullHdMode << window << 10 << "left" << true << -0.3 << 10 << 10 << "left" << 0.0;
        // maxY would be 1080 - 1200 - 10 = -130, above minY, so there is no travel: the window
        // stays at minY and the ratio comes back as 0.5, not the 0.8 passed in.
        QTest::newRow("taller than the monitor") << fullHd << fullHdMode << QRect(500, 300, 300, 1200) << 10 << "left"
                                                 << true << 0.8 << 10 << 10 << "left" << 0.5;
        // The right x would be 1920 - 1910 - 10 = 0, so the left margin wins with 10, though the
        // edge is still reported as right.
        QTest::newRow("wider than the free width") << fullHd << fullHdMode << QRect(0, 0, 1910, 200) << 10 << "right"
                                                   << false << 0.0 << 10 << 10 << "right" << 0.0;
    }
    void placement()
    {
        QFETCH(QRect, monitor);
        QFETCH(QSize, physical);
        QFETCH(QRect, window);
        QFETCH(int, margin);
        QFETCH(QString, edge);
        QFETCH(bool, useRatio);
        QFETCH(double, ratio);
        const std::optional<EdgePlacement> placed
            = placeAtScreenEdge({ monitor, physical, window, margin, edge, useRatio, ratio });
        // Leaves the function on an empty optional, before the dereferences below.
        QVERIFY(placed);
        QTEST(placed->x, "x");
        QTEST(placed->y, "y");
        QTEST(placed->edge, "placedEdge");
        QFETCH(double, yRatio);
        QVERIFY2(qAbs(placed->yRatio - yRatio) < 1e-9, qPrintable(QString::number(placed->yRatio)));
    }

    void noDisplayModeNoPlacement()
    {
        // The margin is scaled by the display mode, so a mode with a side of zero or less yields
        // no placement at all.
        QVERIFY(!placeAtScreenEdge({ QRect(0, 0, 1920, 1080), QSize(0, 1080), QRect(0, 0, 300, 200), 10, {} }));
        QVERIFY(!placeAtScreenEdge({ QRect(0, 0, 1920, 1080), QSize(1920, -1), QRect(0, 0, 300, 200), 10, {} }));
    }

    void savedEdge_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("edge");
        QTest::newRow("left") << "left"
                              << "left";
        // Only the exact lower-case text is kept as left. Unlike the edge in placement, a saved
        // one is neither trimmed nor matched to the nearer side: it falls back to right.
        QTest::newRow("Left") << "Left"
                              << "right";
        QTest::newRow("blank") << ""
                               << "right";
        QTest::newRow("padded") << " left"
                                << "right";
    }
    void savedEdge()
    {
        QFETCH(QString, saved);
        QTEST(normalizedEdge(saved), "edge");
    }
};

QTEST_APPLESS_MAIN(tst_WindowEdgePlacement)
#include "tst_WindowEdgePlacement.moc"
