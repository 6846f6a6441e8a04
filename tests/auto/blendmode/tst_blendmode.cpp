#include "raster/blendmode.h"

#include "blendreference.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <vector>

Q_DECLARE_METATYPE(BlendMode)

namespace {

// The composite-op values of OpenRaster 0.0.5, in the enum's order.
const char *const OpenRasterNames[] = {
        "svg:src-over",   "svg:multiply",    "svg:screen",     "svg:overlay",    "svg:darken",
        "svg:lighten",    "svg:color-dodge", "svg:color-burn", "svg:hard-light", "svg:soft-light",
        "svg:difference", "svg:exclusion",   "svg:hue",        "svg:saturation", "svg:color",
        "svg:luminosity", "svg:plus",        "svg:dst-in",     "svg:dst-out",    "svg:src-atop",
        "svg:dst-atop",
};

quint32 pixel(int a, int r, int g, int b)
{
    return quint32(a) << 24 | quint32(r) << 16 | quint32(g) << 8 | quint32(b);
}

// Valid premultiplied pixels: the edges (transparent, opaque white and
// black, half-transparent white and black, alpha 1, colours at and just
// below their alpha, pure primaries for the hue modes, greys for the
// saturation ones), then random ones over the whole range.
std::vector<quint32> samplePixels()
{
    std::vector<quint32> pixels = {
            pixel(0, 0, 0, 0),         pixel(255, 255, 255, 255), pixel(255, 0, 0, 0),
            pixel(128, 128, 128, 128), pixel(128, 0, 0, 0),       pixel(1, 1, 1, 1),
            pixel(1, 0, 0, 0),         pixel(1, 1, 0, 0),         pixel(255, 255, 0, 0),
            pixel(255, 0, 255, 0),     pixel(255, 0, 0, 255),     pixel(255, 128, 128, 128),
            pixel(255, 127, 127, 127), pixel(128, 64, 64, 64),    pixel(254, 253, 254, 1),
            pixel(255, 254, 1, 128),   pixel(200, 100, 150, 50),  pixel(64, 64, 32, 0),
            pixel(255, 64, 128, 192),  pixel(255, 191, 64, 1),    pixel(2, 1, 2, 0),
    };
    QRandomGenerator random(2027);
    while (pixels.size() < 67) {
        const int a = random.bounded(256);
        pixels.push_back(
                pixel(a, random.bounded(a + 1), random.bounded(a + 1), random.bounded(a + 1)));
    }
    return pixels;
}

QString hex(quint32 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

int largestChannelDifference(quint32 x, quint32 y)
{
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8)
        largest = qMax(largest, qAbs(int((x >> shift) & 0xff) - int((y >> shift) & 0xff)));
    return largest;
}

bool validPremultiplied(quint32 p)
{
    const quint32 a = p >> 24;
    return ((p >> 16) & 0xff) <= a && ((p >> 8) & 0xff) <= a && (p & 0xff) <= a;
}

// Every sample laid on every sample with blendRow in one row (longer than a
// chunk and not a whole number of them), after runs of four of one opaque
// or transparent source pixel over four samples (which the blender may take
// a short way), against the reference; the first pixel off by more than
// tolerance, or written invalid, as a message.
QString firstMismatch(BlendMode mode, qreal opacity, int tolerance)
{
    const std::vector<quint32> samples = samplePixels();
    std::vector<quint32> dst, src;
    for (quint32 run : {pixel(0, 0, 0, 0), pixel(255, 10, 200, 30), pixel(255, 255, 255, 255)}) {
        for (size_t i = 0; i + 4 <= samples.size(); ++i) {
            dst.push_back(samples[i]);
            src.push_back(run);
        }
        while (dst.size() % 4 != 0) {
            dst.push_back(samples.back());
            src.push_back(run);
        }
    }
    for (quint32 backdrop : samples) {
        for (quint32 source : samples) {
            dst.push_back(backdrop);
            src.push_back(source);
        }
    }
    const std::vector<quint32> backdrops = dst;
    // A guard past the end, which the blend must not touch.
    dst.push_back(0x12345678);
    blendRow(mode, dst.data(), src.data(), int(src.size()), opacity);
    if (dst.back() != 0x12345678)
        return QStringLiteral("wrote past the row");
    for (size_t i = 0; i < src.size(); ++i) {
        const quint32 expected = BlendReference::composite(mode, backdrops[i], src[i], opacity);
        if (largestChannelDifference(dst[i], expected) > tolerance || !validPremultiplied(dst[i]))
            return QStringLiteral("%1 on %2: %3, expected %4")
                    .arg(hex(src[i]), hex(backdrops[i]), hex(dst[i]), hex(expected));
    }
    return {};
}

} // namespace

// The blend modes of OpenRaster: their names, and each one's pixels against
// the W3C formula it stands for.
class TestBlendMode : public QObject
{
    Q_OBJECT

private slots:
    void namesRoundTrip();
    void unknownNamesAreReported_data();
    void unknownNamesAreReported();
    void matchesReference_data();
    void matchesReference();
    void exactAtFullOpacity_data();
    void exactAtFullOpacity();
    void multiplyOverTransparencyKeepsTheLayer();
    void transparentSourceClearsOnlyForDestinationInAndAtop();
    void opacityOutOfRangeReadsAsNearestEnd_data();
    void opacityOutOfRangeReadsAsNearestEnd();
    void colourAboveAlphaReadsAsAlpha_data();
    void colourAboveAlphaReadsAsAlpha();
};

void TestBlendMode::namesRoundTrip()
{
    QCOMPARE(int(allBlendModes().size()), int(std::size(OpenRasterNames)));
    for (int i = 0; i < BlendModeCount; ++i) {
        const BlendMode mode = allBlendModes()[size_t(i)];
        QCOMPARE(blendModeName(mode), QString::fromLatin1(OpenRasterNames[i]));
        QCOMPARE(blendModeFromName(QString::fromLatin1(OpenRasterNames[i])), mode);
    }
}

void TestBlendMode::unknownNamesAreReported_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("other case") << QStringLiteral("SVG:Multiply");
    QTest::newRow("no prefix") << QStringLiteral("multiply");
    QTest::newRow("pass-through") << QStringLiteral("svg:pass-through");
    QTest::newRow("another program's") << QStringLiteral("krita:linear-light");
    QTest::newRow("trailing space") << QStringLiteral("svg:screen ");
    QTest::newRow("prefix of a name") << QStringLiteral("svg:dst");
}

void TestBlendMode::unknownNamesAreReported()
{
    QFETCH(QString, name);
    QVERIFY(!blendModeFromName(name).has_value());
}

void TestBlendMode::matchesReference_data()
{
    QTest::addColumn<BlendMode>("mode");
    QTest::addColumn<qreal>("opacity");
    for (BlendMode mode : allBlendModes()) {
        const QByteArray name = blendModeName(mode).toLatin1();
        for (qreal opacity : {1.0, 0.5, 0.2, 0.0})
            QTest::addRow("%s at %g", name.constData(), opacity) << mode << opacity;
    }
}

// Within one level of the double-precision formula, at any opacity.
void TestBlendMode::matchesReference()
{
    QFETCH(BlendMode, mode);
    QFETCH(qreal, opacity);
    const QString mismatch = firstMismatch(mode, opacity, 1);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestBlendMode::exactAtFullOpacity_data()
{
    QTest::addColumn<BlendMode>("mode");
    for (BlendMode mode :
         {BlendMode::SourceOver, BlendMode::Multiply, BlendMode::Screen, BlendMode::Overlay,
          BlendMode::Darken, BlendMode::Lighten, BlendMode::HardLight, BlendMode::Difference,
          BlendMode::Exclusion, BlendMode::Plus, BlendMode::DestinationIn,
          BlendMode::DestinationOut, BlendMode::SourceAtop, BlendMode::DestinationAtop})
        QTest::newRow(blendModeName(mode).toLatin1().constData()) << mode;
}

// The modes that need no division are the nearest level exactly.
void TestBlendMode::exactAtFullOpacity()
{
    QFETCH(BlendMode, mode);
    const QString mismatch = firstMismatch(mode, 1.0, 0);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// With nothing below, a multiply layer shows as it is, not black and not
// gone.
void TestBlendMode::multiplyOverTransparencyKeepsTheLayer()
{
    const quint32 layer[] = {pixel(255, 200, 40, 90), pixel(128, 100, 20, 0)};
    quint32 row[] = {0, 0};
    blendRow(BlendMode::Multiply, row, layer, 2);
    QCOMPARE(hex(row[0]), hex(layer[0]));
    QCOMPARE(hex(row[1]), hex(layer[1]));
}

void TestBlendMode::transparentSourceClearsOnlyForDestinationInAndAtop()
{
    const quint32 backdrop = pixel(255, 10, 200, 30);
    const quint32 nothing = 0;
    for (BlendMode mode : allBlendModes()) {
        for (qreal opacity : {1.0, 0.0}) {
            quint32 row = backdrop;
            blendRow(mode, &row, &nothing, 1, opacity);
            const bool clears
                    = mode == BlendMode::DestinationIn || mode == BlendMode::DestinationAtop;
            QCOMPARE(blendModeClearsUncovered(mode), clears);
            QVERIFY2(row == (clears ? 0 : backdrop), qPrintable(blendModeName(mode)));
        }
    }
}

void TestBlendMode::opacityOutOfRangeReadsAsNearestEnd_data()
{
    QTest::addColumn<qreal>("opacity");
    QTest::addColumn<qreal>("meaning");
    QTest::newRow("above one") << 1.5 << 1.0;
    QTest::newRow("below zero") << -0.25 << 0.0;
    QTest::newRow("not a number") << qQNaN() << 0.0;
}

void TestBlendMode::opacityOutOfRangeReadsAsNearestEnd()
{
    QFETCH(qreal, opacity);
    QFETCH(qreal, meaning);
    const std::vector<quint32> samples = samplePixels();
    for (BlendMode mode : {BlendMode::SourceOver, BlendMode::Hue, BlendMode::DestinationIn}) {
        std::vector<quint32> actual(samples.rbegin(), samples.rend());
        std::vector<quint32> expected = actual;
        blendRow(mode, actual.data(), samples.data(), int(samples.size()), opacity);
        blendRow(mode, expected.data(), samples.data(), int(samples.size()), meaning);
        QVERIFY2(actual == expected, qPrintable(blendModeName(mode)));
    }
}

void TestBlendMode::colourAboveAlphaReadsAsAlpha_data()
{
    QTest::addColumn<BlendMode>("mode");
    QTest::addColumn<qreal>("opacity");
    QTest::newRow("src-over") << BlendMode::SourceOver << 1.0;
    QTest::newRow("multiply") << BlendMode::Multiply << 1.0;
    QTest::newRow("color-dodge") << BlendMode::ColorDodge << 1.0;
    QTest::newRow("hue at half") << BlendMode::Hue << 0.5;
    QTest::newRow("plus") << BlendMode::Plus << 1.0;
}

// A colour larger than its alpha is no valid premultiplied pixel; it is read
// as its alpha, and what is written is valid.
void TestBlendMode::colourAboveAlphaReadsAsAlpha()
{
    QFETCH(BlendMode, mode);
    QFETCH(qreal, opacity);
    const quint32 invalid[] = {pixel(128, 255, 130, 0), pixel(0, 255, 255, 255)};
    const quint32 valid[] = {pixel(128, 128, 128, 0), pixel(0, 0, 0, 0)};
    quint32 fromInvalid[] = {invalid[1], invalid[0]};
    quint32 fromValid[] = {valid[1], valid[0]};
    blendRow(mode, fromInvalid, invalid, 2, opacity);
    blendRow(mode, fromValid, valid, 2, opacity);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(hex(fromInvalid[i]), hex(fromValid[i]));
        QVERIFY(validPremultiplied(fromInvalid[i]));
    }
}

QTEST_APPLESS_MAIN(TestBlendMode)
#include "tst_blendmode.moc"
