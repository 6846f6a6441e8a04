#include "canvas/tabletcanvas.h"
#include "ui/mainwindow.h"
#include "ui/panellayout.h"

#include <QPushButton>
#include <QTest>

#include <memory>

// Where the tool panel sits on canvases of every size: at the design's
// positions where the canvas ends where a window maximized on a 1280 x 1024
// screen ends, elsewhere moved with the canvas's bottom-left corner, and
// always wholly on the canvas.
class TestPanelLayout : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void followsResizes();

private:
    QList<QPushButton *> buttons(const MainWindow &window) const;
};

namespace {

enum class Arrangement { Design, Beside, Above };

// The design's places, in creation order, as the table of the panel gives them.
const QList<QRect> Design
        = {{670, 765, 36, 36}, {670, 801, 36, 36}, {670, 837, 36, 36}, {670, 873, 36, 36},
           {670, 909, 36, 36}, {706, 765, 36, 36}, {706, 801, 36, 36}, {706, 837, 36, 36},
           {706, 873, 36, 36}, {706, 909, 36, 36}, {10, 765, 74, 36},  {10, 801, 74, 36},
           {10, 837, 74, 36},  {10, 873, 36, 36},  {46, 873, 36, 36},  {82, 873, 36, 36},
           {118, 873, 36, 36}, {154, 873, 36, 36}, {190, 873, 48, 36}, {10, 909, 36, 36},
           {46, 909, 36, 36},  {82, 909, 36, 36},  {118, 909, 36, 36}, {154, 909, 36, 36},
           {190, 909, 48, 36}, {238, 909, 48, 36}, {286, 909, 48, 36}};
constexpr int LayerBlock = 10; // the first ten: "L" and "V"

} // namespace

QList<QPushButton *> TestPanelLayout::buttons(const MainWindow &window) const
{
    QList<QPushButton *> list;
    for (QPushButton *button : window.layerButtons)
        list << button;
    for (QPushButton *button : window.visibilityButtons)
        list << button;
    list << window.brushButton << window.pencilButton << window.eraserButton;
    for (QPushButton *button : window.widthPresetButtons)
        list << button;
    list << window.widthSetButton;
    for (QPushButton *button : window.opacityPresetButtons)
        list << button;
    list << window.opacitySetButton << window.zoomButton << window.panButton;
    return list;
}

void TestPanelLayout::placement_data()
{
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<int>("arrangement");
    QTest::addColumn<int>("bottomMargin"); // below the lowest row, -1 where it gives way

    const auto row = [](const char *name, QSize canvas, Arrangement arrangement, int margin) {
        QTest::newRow(name) << canvas << int(arrangement) << margin;
    };
    row("as maximized on 1280 x 1024", {1280, 1005 - 30}, Arrangement::Design, 60);
    row("just wide enough", {742, 1005 - 30}, Arrangement::Design, 60);
    row("2560 x 1440 screen", {2560, 1380}, Arrangement::Design, 60);
    row("narrower than the design", {700, 600}, Arrangement::Beside, 60);
    row("just room beside the tools", {416, 500}, Arrangement::Beside, 60);
    row("no room beside the tools", {400, 500}, Arrangement::Above, 60);
    row("too low for the margin", {900, 220}, Arrangement::Design, -1);
    row("narrow and low", {350, 390}, Arrangement::Above, -1);
}

// Each block keeps the design's arrangement inside it; the tools keep the
// design's distance to the canvas's left edge and, where there is room, the
// panel its distance to the bottom. No two buttons overlap, and every one is
// on the canvas.
void TestPanelLayout::placement()
{
    QFETCH(QSize, canvas);
    QFETCH(int, arrangement);
    QFETCH(int, bottomMargin);

    auto *view = new TabletCanvas;
    MainWindow window(view);
    window.setWindowState(Qt::WindowNoState);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int menuBar = view->geometry().top();
    window.resize(canvas + QSize(0, menuBar));
    QTRY_COMPARE(view->size(), canvas);
    const QRect area = view->geometry();

    const QList<QPushButton *> panel = buttons(window);
    QCOMPARE(panel.size(), Design.size());
    QRect tools;
    QRect layers;
    for (int i = 0; i < panel.size(); ++i) {
        const QRect place = panel[i]->geometry();
        QVERIFY2(area.contains(place), qPrintable(panel[i]->text()));
        QCOMPARE(place.size(), Design[i].size());
        (i < LayerBlock ? layers : tools) |= place;
        for (int j = 0; j < i; ++j)
            QVERIFY(!place.intersects(panel[j]->geometry()));
        // Inside its block, where the design has it.
        const int first = i < LayerBlock ? 0 : LayerBlock;
        QCOMPARE(place.topLeft() - panel[first]->geometry().topLeft(),
                 Design[i].topLeft() - Design[first].topLeft());
    }

    QCOMPARE(tools.left(), area.left() + 10);
    const QRect panelArea = tools | layers;
    if (bottomMargin >= 0)
        QCOMPARE(area.bottom() - panelArea.bottom(), bottomMargin);
    else
        QCOMPARE(panelArea.top(), area.top());
    switch (Arrangement(arrangement)) {
    case Arrangement::Design:
        QCOMPARE(layers.topLeft() - tools.topLeft(), QPoint(660, 0));
        break;
    case Arrangement::Beside:
        QCOMPARE(layers.top(), tools.top());
        QCOMPARE(layers.right(), area.right());
        break;
    case Arrangement::Above:
        QCOMPARE(layers.left(), tools.left());
        QCOMPARE(tools.top() - layers.bottom() - 1, PanelLayout::BlockGap);
        break;
    }
}

// Resized through every arrangement and back, the panel goes where each
// size puts it, and back to the design's positions.
void TestPanelLayout::followsResizes()
{
    auto *view = new TabletCanvas;
    MainWindow window(view);
    window.setWindowState(Qt::WindowNoState);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QList<QPushButton *> panel = buttons(window);
    for (const QSize &size : {QSize(800, 1005), QSize(500, 700), QSize(380, 400), QSize(1600, 1200),
                              QSize(800, 1005)}) {
        window.resize(size);
        QTRY_COMPARE(window.size(), size);
        QTRY_COMPARE(view->geometry().bottom() + 1, size.height());
        const QRect area = view->geometry();
        for (QPushButton *button : panel)
            QVERIFY(area.contains(button->geometry()));
        const bool design = size == QSize(800, 1005);
        QCOMPARE(window.layerButtons[0]->geometry() == Design[0], design);
        QCOMPARE(window.panButton->geometry() == Design[26], design);
    }
}

QTEST_MAIN(TestPanelLayout)
#include "tst_panellayout.moc"
