// Populating a lazily mapped layer's pages in the background: the pixels stay
// as they were, writes made meanwhile stay, the pages are then in place (a
// write faults no more), only the image asked for is populated, and the
// mapping goes with its image even while the work on it runs.

#include "canvas/tabletcanvas.h"
#include "document/picturedocument.h"
#include "raster/mappedpages.h"
#include "raster/pagepopulator.h"
#include "raster/whiteimage.h"
#include "raster/zeroedimage.h"
#include "showncanvas.h"

#include <QtTest>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

namespace {

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Writes one pixel of every page of the image back as it was; the page
// faults that took. Every page is read first, outside the count: under a
// sanitizer the first access to a page also faults in its shadow, one page
// for eight, which is not the image's own fault (a page not in place yet
// still faults on the write, its read having mapped only the zero page).
long faultsWritingEveryPage(QImage &image)
{
    uchar *const bits = image.bits();
    const size_t step = size_t(getpagesize());
    for (size_t offset = 0; offset < size_t(image.sizeInBytes()); offset += step) {
        const volatile uchar *byte = bits + offset;
        (void)*byte;
    }
    const long before = minorFaults();
    for (size_t offset = 0; offset < size_t(image.sizeInBytes()); offset += step) {
        volatile uchar *byte = bits + offset;
        *byte = *byte;
    }
    return minorFaults() - before;
}

long pagesOf(const QImage &image)
{
    return long((size_t(image.sizeInBytes()) + size_t(getpagesize()) - 1) / size_t(getpagesize()));
}

QImage blankLike(bool white, const QSize &size)
{
    QImage image(size, TabletCanvas::LayerFormat);
    image.fill(white ? Qt::white : Qt::transparent);
    return image;
}

} // namespace

class tst_PagePopulator : public QObject
{
    Q_OBJECT

private slots:
    void keepsPixelsAndWrites_data();
    void keepsPixelsAndWrites();
    void populatesOnlyTheImageAsked();
    void mappingGoesWithItsImage();
    void otherImagesAreLeftAlone();
    void canvasReadiesItsCurrentLayerOnly();
};

void tst_PagePopulator::keepsPixelsAndWrites_data()
{
    QTest::addColumn<bool>("white");
    QTest::newRow("white bottom layer") << true;
    QTest::newRow("transparent layer") << false;
}

// Pixels written before the work starts and while it runs are kept, every
// other pixel stays blank, and afterwards no page faults on a write.
void tst_PagePopulator::keepsPixelsAndWrites()
{
    QFETCH(bool, white);
    const QSize size(1500, 1100); // a few MiB, many pieces of the work
    QImage layer = white ? WhiteImage::create(size, TabletCanvas::LayerFormat)
                         : ZeroedImage::create(size, TabletCanvas::LayerFormat);
    QVERIFY(!layer.isNull());
    QImage expected = blankLike(white, size);
    const auto paint = [&](int y, QRgb colour) {
        for (QImage *image : {&layer, &expected}) {
            auto *row = reinterpret_cast<QRgb *>(image->scanLine(y));
            for (int x = y % 7; x < size.width(); x += 97)
                row[x] = colour;
        }
    };
    for (int y = 0; y < size.height(); y += 50)
        paint(y, qRgba(10, 20, 30, 255));
    PagePopulator::populate(layer);
    for (int y = 25; y < size.height(); y += 50)
        paint(y, qRgba(5, 5, 5, 40));
    PagePopulator::waitForIdle();

    QCOMPARE(layer, expected);
    QCOMPARE_LT(faultsWritingEveryPage(layer), pagesOf(layer) / 10);
    QCOMPARE(layer, expected);
}

// Another lazily mapped image is not populated with it, and an image asked a
// second time is not populated again.
void tst_PagePopulator::populatesOnlyTheImageAsked()
{
    const QSize size(1024, 512);
    QImage asked = ZeroedImage::create(size, TabletCanvas::LayerFormat);
    QImage other = ZeroedImage::create(size, TabletCanvas::LayerFormat);
    PagePopulator::populate(asked);
    PagePopulator::waitForIdle();
    QCOMPARE_GT(faultsWritingEveryPage(other), pagesOf(other) / 2);

    // Its pages released and mapped anew by the system: asked again, the
    // same mapping is not worked on a second time.
    QCOMPARE(madvise(asked.bits(), size_t(asked.sizeInBytes()), MADV_DONTNEED), 0);
    PagePopulator::populate(asked);
    PagePopulator::waitForIdle();
    QCOMPARE_GT(faultsWritingEveryPage(asked), pagesOf(asked) / 2);
}

// The image dropped right after the work began: the work keeps the range
// mapped while it runs, and the range is unmapped once it has ended.
void tst_PagePopulator::mappingGoesWithItsImage()
{
    const QSize size(4096, 4096); // 64 MiB: the work runs on after the drop
    void *address = nullptr;
    size_t length = 0;
    {
        QImage layer = ZeroedImage::create(size, TabletCanvas::LayerFormat);
        QVERIFY(!layer.isNull());
        address = layer.bits();
        length = size_t(layer.sizeInBytes());
        PagePopulator::populate(layer);
    }
    PagePopulator::waitForIdle();
    std::vector<unsigned char> resident((length + size_t(getpagesize()) - 1)
                                        / size_t(getpagesize()));
    QCOMPARE(mincore(address, length, resident.data()), -1);
    QCOMPARE(errno, ENOMEM);
}

// Images that do not lie on mapped pages, and a detached copy of one that
// did, have no pages to populate; populating them does nothing.
void tst_PagePopulator::otherImagesAreLeftAlone()
{
    QImage heap = blankLike(true, QSize(64, 64));
    QVERIFY(!MappedPages::of(heap));
    PagePopulator::populate(heap);
    PagePopulator::populate(QImage());

    const QImage mapped = ZeroedImage::create(QSize(64, 64), TabletCanvas::LayerFormat);
    QVERIFY(MappedPages::of(mapped));
    QImage copy = mapped;
    QVERIFY(MappedPages::of(copy)); // shared, the same pixels
    copy.setPixel(0, 0, 0xff000000);
    QVERIFY(!MappedPages::of(copy));
    QVERIFY(MappedPages::of(mapped));
    PagePopulator::waitForIdle();
    QCOMPARE(mapped.pixel(0, 0), 0u);
}

// After the canvas's first frame its current layer's pages are made ready,
// and the layers nobody paints on stay unmapped.
void tst_PagePopulator::canvasReadiesItsCurrentLayerOnly()
{
    TabletCanvas canvas;
    canvas.document()->setCurrentLayer(2);
    canvas.resize(700, 500);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    QImage &current = canvas.layers[2];
    // The work is asked for once the first frame is out, which a slow run
    // (a sanitizer's) reaches some event loop passes after the exposure.
    QVERIFY(QTest::qWaitFor([&] {
        const auto pages = MappedPages::of(current);
        return pages && pages->isClaimed();
    }));
    PagePopulator::waitForIdle();
    QCOMPARE_LT(faultsWritingEveryPage(current), pagesOf(current) / 10);
    QImage &above = canvas.layers[3];
    QCOMPARE_GT(faultsWritingEveryPage(above), pagesOf(above) / 2);
}

QTEST_MAIN(tst_PagePopulator)
#include "tst_pagepopulator.moc"
