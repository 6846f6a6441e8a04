#include "canvas/pointerring.h"

#include <QPainter>
#include <QTest>

// The ring blitted from its image must be the outline drawn in place, pixel
// for pixel, wherever it is and at any whole pixel ratio; other cases draw it
// in place.
class TestPointerRing : public QObject
{
    Q_OBJECT

private slots:
    void sameAsOutlineDrawnInPlace_data();
    void sameAsOutlineDrawnInPlace();
};

void TestPointerRing::sameAsOutlineDrawnInPlace_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QPoint>("translation"); // a widget's place in its window

    QTest::newRow("ratio 1") << qreal(1) << QColor(Qt::black) << QPoint(0, 0);
    QTest::newRow("ratio 1, translated") << qreal(1) << QColor(20, 200, 90) << QPoint(13, 7);
    QTest::newRow("ratio 2") << qreal(2) << QColor(Qt::black) << QPoint(0, 0);
    QTest::newRow("ratio 3, translated") << qreal(3) << QColor(Qt::blue) << QPoint(5, 2);
    QTest::newRow("ratio 1.5 (drawn in place)") << qreal(1.5) << QColor(Qt::black) << QPoint(0, 0);
    QTest::newRow("translucent (drawn in place)")
            << qreal(1) << QColor(200, 0, 0, 120) << QPoint(0, 0);
}

void TestPointerRing::sameAsOutlineDrawnInPlace()
{
    QFETCH(qreal, ratio);
    QFETCH(QColor, colour);
    QFETCH(QPoint, translation);

    const QSize size(90, 70);
    const auto canvas = [&] {
        QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(240, 230, 220));
        image.setDevicePixelRatio(ratio);
        return image;
    };
    const QList<QPoint> centres = {QPoint(20, 20), QPoint(41, 33), QPoint(8, 8),
                                   QPoint(85, 66), QPoint(3, 60),  QPoint(50, 20)};
    QImage blitted = canvas();
    QImage expected = canvas();
    PointerRing ring;
    {
        QPainter painter(&blitted);
        painter.translate(translation);
        for (const QPoint &centre : centres)
            ring.draw(painter, centre, colour, ratio);
    }
    {
        QPainter painter(&expected);
        painter.translate(translation);
        painter.setPen(QPen(colour, 0));
        painter.setBrush(Qt::NoBrush);
        for (const QPoint &centre : centres)
            painter.drawEllipse(QRect(centre - QPoint(8, 8), QSize(15, 15)));
    }
    QCOMPARE(blitted, expected);
    // Something was drawn: the rings differ from the bare canvas.
    QVERIFY(blitted != canvas());
}

QTEST_MAIN(TestPointerRing)
#include "tst_pointerring.moc"
