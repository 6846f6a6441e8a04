#include "raster/whiteimage.h"
#include "raster/zeroedimage.h"

#include <QTest>

class TestBlankImages : public QObject
{
    Q_OBJECT

private slots:
    void whiteImage_data();
    void whiteImage();
    void zeroedImage();
};

void TestBlankImages::whiteImage_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QImage::Format>("format");

    const auto layer = QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("one pixel") << QSize(1, 1) << layer;
    // 128 pixels a row: 1024 rows fill a 512 KiB block exactly, one more
    // row begins the next.
    QTest::newRow("one block") << QSize(128, 1024) << layer;
    QTest::newRow("a row beyond a block") << QSize(128, 1025) << layer;
    QTest::newRow("odd, several blocks") << QSize(1333, 777) << layer;
    QTest::newRow("opaque format") << QSize(640, 480) << QImage::Format_RGB32;
    QTest::newRow("straight alpha") << QSize(300, 200) << QImage::Format_ARGB32;
    // Outside the 32-bit formats the image is filled instead.
    QTest::newRow("24-bit colour") << QSize(300, 200) << QImage::Format_RGB888;
}

// A white image is white in every pixel, and writing one leaves every other
// white image white, those made before and after it alike.
void TestBlankImages::whiteImage()
{
    QFETCH(QSize, size);
    QFETCH(QImage::Format, format);

    QImage expected(size, format);
    expected.fill(Qt::white);
    QImage first = WhiteImage::create(size, format);
    QCOMPARE(first.size(), size);
    QCOMPARE(first.format(), format);
    QCOMPARE(first, expected);

    const QImage before = WhiteImage::create(size, format);
    const QPoint written[] = {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1),
                              QPoint(size.width() / 2, size.height() / 2)};
    for (const QPoint &point : written)
        first.setPixel(point, qRgb(10, 20, 30));
    const QImage after = WhiteImage::create(size, format);
    QCOMPARE(before, expected);
    QCOMPARE(after, expected);
    for (const QPoint &point : written)
        QCOMPARE(first.pixel(point), qRgb(10, 20, 30));
}

// A zeroed image is transparent in every pixel, and one written leaves the
// next one made transparent.
void TestBlankImages::zeroedImage()
{
    const QSize size(333, 777);
    QImage expected(size, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    for (const ZeroedImage::Use use : {ZeroedImage::Sparse, ZeroedImage::Whole}) {
        QImage image = ZeroedImage::create(size, QImage::Format_ARGB32_Premultiplied, use);
        QCOMPARE(image, expected);
        image.fill(Qt::red);
        QCOMPARE(ZeroedImage::create(size, QImage::Format_ARGB32_Premultiplied, use), expected);
    }
}

QTEST_MAIN(TestBlankImages)
#include "tst_blankimages.moc"
