/*
 * Drives a real main window with synthetic mouse input and checks its 27 tool buttons: where they
 * sit, which canvas settings a click changes, which integer prompts it opens and how the buttons
 * show the state. The helpers send presses to the top-level window in window coordinates, so Qt's
 * own hit testing decides which widget gets them. Prompt answers are queued on the shared dialog
 * driver before the click that opens the prompts, and the problems it collects fail the test in
 * cleanup at the latest. Tests that wait for a repaint first flush pending events and reset a
 * paint spy, so that they don't count older repaints.
 */
#include "canvas/tabletcanvas.h"
#include "document/picturedocument.h"
#include "modaldialogdriver.h"
#include "pointerinput.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <optional>

namespace {

// Compared character for character with a button's styleSheet(), so the strings must match what
// the window sets, down to the spaces and the semicolon.
const QString Grey = QStringLiteral("background-color: grey;");
const QString White = QStringLiteral("background-color: white;");

// Collects the areas of a widget that get repainted.
class PaintSpy : public QObject
{
public:
    // Tests keep the spy on the stack, so it is gone before cleanup destroys the widget; Qt drops
    // the event filter when the spy is destroyed.
    explicit PaintSpy(QWidget *widget) : widget(widget) { widget->installEventFilter(this); }

    // True once everything in the widget has been repainted since the last reset.
    bool coversWidget() const { return (QRegion(widget->rect()) - painted).isEmpty(); }
    // Call this after pending paint events have been processed, or a repaint caused by an earlier
    // step is counted for the next one.
    void reset() { painted = QRegion(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // One update may arrive as several paint events with partial regions, so they are united
        // until they cover the widget.
        if (watched == widget && event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        // False lets the event go on to the widget; returning true would swallow the paint event
        // and the widget would not draw.
        return false;
    }

private:
    QWidget *widget;
    // In the widget's own coordinates, like rect(), which coversWidget subtracts it from.
    QRegion painted;
};

// What one integer prompt looked like when it opened.
struct Prompt
{
    QString title;
    QString label;
    int value = 0;
    int minimum = 0;
    int maximum = 0;
    int step = 0;
    // Kept only to compare with the window's address, so it is not dereferenced once the prompt is
    // closed.
    QWidget *parent = nullptr;
};

// Answers one modal integer prompt: a value is typed into its spin box and
// accepted, nullopt cancels. What the prompt showed is appended to seen.
ModalDialogDriver::Handler answerPrompt(std::optional<int> answer, QList<Prompt> *seen)
{
    // The handler runs later, when a dialog opens, so the answer is copied into it, while the list
    // is held by pointer and must still exist at that time.
    return [answer, seen](QDialog *dialog) {
        auto *prompt = qobject_cast<QInputDialog *>(dialog);
        auto *buttons = prompt ? prompt->findChild<QDialogButtonBox *>() : nullptr;
        auto *spinBox = prompt ? prompt->findChild<QSpinBox *>() : nullptr;
        // Refuses a dialog that is no input dialog and also an input dialog without a spin box,
        // such as one asking for text. Nothing has been recorded or clicked by then.
        if (!buttons || !spinBox)
            return false;
        // Recorded before typing, so the value is the one the prompt opened with and not the
        // answer.
        seen->append({prompt->windowTitle(), prompt->labelText(), prompt->intValue(),
                      prompt->intMinimum(), prompt->intMaximum(), prompt->intStep(),
                      prompt->parentWidget()});
        if (answer) {
            // The typed digits must replace the old value: with 4 in the box and nothing selected,
            // typing 9 would make a two-digit number.
            spinBox->selectAll();
            QTest::keyClicks(spinBox, QString::number(*answer));
            // The click closes the dialog, so everything that reads the prompt comes before it.
            buttons->button(QDialogButtonBox::Ok)->click();
        } else {
            buttons->button(QDialogButtonBox::Cancel)->click();
        }
        return true;
    };
}

} // namespace

// Lets the test table hold optional answers as a column type. The macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<int>)

class TestToolPanel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init before and cleanup after each test function, and for a function with a
    // _data partner around each row, so settings changed by one row don't reach the next.
    void init();
    void cleanup();

    void panel_data();
    void panel();
    void layerSelection_data();
    void layerSelection();
    void visibility_data();
    void visibility();
    void hiddenLayerKeepsStrokes();
    void visibilityButtonFollowsEveryChange_data();
    void visibilityButtonFollowsEveryChange();
    void buttonsShowTheSettings();
    void tooltips();
    void tools_data();
    void tools();
    void toolStrokes_data();
    void toolStrokes();
    void presets_data();
    void presets();
    void freeValues_data();
    void freeValues();
    void zoomCycles();
    void panDragsTheView();

private:
    // The 27 buttons in the order the panel creates them.
    QList<QPushButton *> panelMembers() const;
    // The occurrence counts from 0 among buttons of equal caption in panel order: "Set..." with 0
    // is the width one, with 1 the opacity one. Null if there is no such button.
    QPushButton *buttonByCaption(const QString &caption, int occurrence = 0) const;
    // Clicks the button through the window, as the window system delivers it.
    void click(QPushButton *button);
    // Drags the mouse over the canvas, given in canvas coordinates.
    void stroke(const QPoint &from, const QPoint &to);
    QRgb shownAt(const QPoint &point) const;
    // Clicks the button, answering the integer prompts it opens in turn, and
    // returns what they showed; any other dialog fails the test.
    QList<Prompt> clickAnswering(QPushButton *button, const QList<std::optional<int>> &answers);

    // Outlives the single test, unlike the window and the canvas, and is therefore reset in init.
    ModalDialogDriver driver;
    std::unique_ptr<MainWindow> window;
    // Sits inside the window, which the coordinate mapping in stroke relies on, so Qt deletes it
    // together with the window. Valid only between init and cleanup.
    TabletCanvas *canvas = nullptr;
};

void TestToolPanel::init()
{
    driver.reset();
    canvas = new TabletCanvas;
    window = std::make_unique<MainWindow>(canvas);
    // Large enough for the panel, whatever size the platform maximizes to, and
    // as high as a window maximized on a 1280 x 1024 screen: the panel is at
    // its design positions.
    window->setWindowState(Qt::WindowNoState);
    window->setGeometry(0, 0, 800, 1005);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The layout may settle after the window is exposed. QRect::bottom() is top + height - 1, so
    // 1004 means that the canvas reaches the lower edge of the 1005 pixel high window.
    QTRY_COMPARE(canvas->geometry().bottom(), 1004);
}

void TestToolPanel::cleanup()
{
    // The window goes before the check, because a failing QVERIFY2 returns at once. Were it first,
    // the old window would live on until init had already built the next one.
    window.reset();
    canvas = nullptr;
    QVERIFY2(driver.problems.isEmpty(), qPrintable(driver.problems.join(QLatin1Char('\n'))));
}

// The order has to be the creation order, since panel() compares this list with the window's
// children: 5 layer, 5 visibility, 3 tool, 5 width, 1 set, 5 opacity, 1 set, Zoom and Pan make 27.
QList<QPushButton *> TestToolPanel::panelMembers() const
{
    QList<QPushButton *> buttons;
    for (QPushButton *button : window->layerButtons)
        buttons << button;
    for (QPushButton *button : window->visibilityButtons)
        buttons << button;
    buttons << window->brushButton << window->pencilButton << window->eraserButton;
    for (QPushButton *button : window->widthPresetButtons)
        buttons << button;
    buttons << window->widthSetButton;
    for (QPushButton *button : window->opacityPresetButtons)
        buttons << button;
    buttons << window->opacitySetButton << window->zoomButton << window->panButton;
    return buttons;
}

QPushButton *TestToolPanel::buttonByCaption(const QString &caption, int occurrence) const
{
    for (QPushButton *button : panelMembers()) {
        // The count goes down only on a matching caption, as && stops before it otherwise. For
        // occurrence 1 the first match sees 1 and leaves 0, and the second match is returned.
        if (button && button->text() == caption && occurrence-- == 0)
            return button;
    }
    return nullptr;
}

void TestToolPanel::click(QPushButton *button)
{
    // A null button, as from a caption not found, marks the test as failed here, but QVERIFY
    // returns only from this helper and the caller goes on.
    QVERIFY(button);
    // The button's centre is mapped to window coordinates; if another widget covered the button
    // there, that widget would get the click.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      button->mapTo(window.get(), button->rect().center()));
}

void TestToolPanel::stroke(const QPoint &from, const QPoint &to)
{
    QWindow *target = window->windowHandle();
    const QPoint start = canvas->mapTo(window.get(), from);
    const QPoint end = canvas->mapTo(window.get(), to);
    QTest::mousePress(target, Qt::LeftButton, {}, start);
    // Multiplying before dividing makes the last move land exactly on the end. QPoint division
    // rounds, so a distance of 100 divided first would give steps of 13 and end at 104.
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(target, start + (end - start) * step / 8);
    QTest::mouseRelease(target, Qt::LeftButton, {}, end);
}

// Takes view coordinates. The canvas is rendered anew for the grab, so the result doesn't depend
// on whether the screen has been updated yet.
QRgb TestToolPanel::shownAt(const QPoint &point) const
{
    return canvas->grab().toImage().pixel(point);
}

QList<Prompt> TestToolPanel::clickAnswering(QPushButton *button,
                                            const QList<std::optional<int>> &answers)
{
    QList<Prompt> seen;
    // One handler per expected prompt, in the order they open. They are queued before the click
    // because a modal prompt can hold up the click until it is answered.
    for (const std::optional<int> &answer : answers)
        driver.expect(answerPrompt(answer, &seen));
    click(button);
    // Waiting also for the modal widget to go makes sure the last prompt has closed before the
    // caller reads the settings.
    if (!QTest::qWaitFor([&] { return driver.allHandled() && !QApplication::activeModalWidget(); },
                         10000))
        driver.problems << QStringLiteral("%1 of %2 prompts did not open")
                                   .arg(answers.size() - seen.size())
                                   .arg(answers.size());
    // A timeout is noted in the driver's problems instead of checked with QVERIFY, whose bare
    // return doesn't fit a function returning a list. With two answers and one prompt seen the
    // note reads "1 of 2 prompts did not open".
    return seen;
}

// Canvas settings a panel click may change, by name.
static QVariantMap settings(const TabletCanvas &canvas)
{
    // Comparing the whole map before and after a click also catches a setting that changes when it
    // should not; a member left out here goes unnoticed.
    QVariantMap map;
    map["currentLayerIndex"] = canvas.currentLayerIndex;
    // Records that the pointer agrees with the index rather than the pointer itself, so the entry
    // stays the same when another layer is chosen correctly.
    map["currentLayerIsIndexed"] = canvas.currentLayer == &canvas.layers[canvas.currentLayerIndex];
    for (int i = 0; i < canvas.layerOpacity.size(); ++i)
        map[QString("layerOpacity%1").arg(i)] = canvas.layerOpacity[i];
    map["compositionMode"] = canvas.compositionMode;
    map["minWidth"] = canvas.minWidth;
    map["widthDivisor"] = canvas.widthDivisor;
    map["minOpacity"] = canvas.minOpacity;
    map["opacityDivisor"] = canvas.opacityDivisor;
    map["zoomFactor"] = canvas.zoomFactor;
    map["panMode"] = canvas.panMode;
    map["panOffset"] = canvas.panOffset;
    return map;
}

void TestToolPanel::panel_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<int>("prompts");         // integer prompts the click opens (cancelled here)
    QTest::addColumn<QVariantMap>("changes"); // settings a click changes from the start state
    QTest::addColumn<bool>("checkable");      // shows a setting as pressed

    struct Row
    {
        const char *caption;
        QRect geometry;
        int prompts;
        QVariantMap changes;
    };
    const QSize sq(36, 36), tool(74, 36), wide(48, 36);
    // Positions are in window coordinates. An empty change set means that the click picks what is
    // already set (L1, Pencil, w1, o1) or that its prompts are cancelled. Hiding a layer stores
    // the complement of its opacity: ~255 is -256, and applying ~ again gives 255 back.
    const QList<Row> rows = {
            {"L1", {{670, 765}, sq}, 0, {}},
            {"L2", {{670, 801}, sq}, 0, {{"currentLayerIndex", 1}}},
            {"L3", {{670, 837}, sq}, 0, {{"currentLayerIndex", 2}}},
            {"L4", {{670, 873}, sq}, 0, {{"currentLayerIndex", 3}}},
            {"L5", {{670, 909}, sq}, 0, {{"currentLayerIndex", 4}}},
            {"V", {{706, 765}, sq}, 0, {{"layerOpacity0", ~255}}},
            {"V", {{706, 801}, sq}, 0, {{"layerOpacity1", ~255}}},
            {"V", {{706, 837}, sq}, 0, {{"layerOpacity2", ~255}}},
            {"V", {{706, 873}, sq}, 0, {{"layerOpacity3", ~255}}},
            {"V", {{706, 909}, sq}, 0, {{"layerOpacity4", ~255}}},
            {"Brush", {{10, 765}, tool}, 0, {{"compositionMode", 3}}},
            {"Pencil", {{10, 801}, tool}, 0, {}},
            {"Eracer", {{10, 837}, tool}, 0, {{"compositionMode", 2}}},
            {"w1", {{10, 873}, sq}, 0, {}},
            {"w2", {{46, 873}, sq}, 0, {{"widthDivisor", 50}, {"minWidth", 1}}},
            {"w3", {{82, 873}, sq}, 0, {{"widthDivisor", 25}, {"minWidth", 3}}},
            {"w4", {{118, 873}, sq}, 0, {{"widthDivisor", 50}, {"minWidth", 5}}},
            {"w5", {{154, 873}, sq}, 0, {{"widthDivisor", 50}, {"minWidth", 12}}},
            {"Set...", {{190, 873}, wide}, 2, {}},
            {"o1", {{10, 909}, sq}, 0, {}},
            {"o2", {{46, 909}, sq}, 0, {{"opacityDivisor", 8}, {"minOpacity", 50}}},
            {"o3", {{82, 909}, sq}, 0, {{"opacityDivisor", 8}, {"minOpacity", 100}}},
            {"o4", {{118, 909}, sq}, 0, {{"opacityDivisor", 25}, {"minOpacity", 50}}},
            {"o5", {{154, 909}, sq}, 0, {{"opacityDivisor", 25}, {"minOpacity", 200}}},
            {"Set...", {{190, 909}, wide}, 2, {}},
            {"Zoom", {{238, 909}, wide}, 0, {{"zoomFactor", 2}}},
            {"Pan", {{286, 909}, wide}, 0, {{"panMode", true}}},
    };
    for (int i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        // The five "V" buttons show their state by style sheet and the two "Set..." buttons have
        // none, which leaves 20 checkable ones.
        const bool checkable = row.caption[0] != 'V' && qstrcmp(row.caption, "Set...") != 0;
        // The number keeps the row names distinct, as "V" and "Set..." repeat, and is also the
        // button's place in the creation order.
        QTest::addRow("%d %s", i, row.caption) << i << QString(row.caption) << row.geometry
                                               << row.prompts << row.changes << checkable;
    }
}

void TestToolPanel::panel()
{
    QFETCH(int, order);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);
    QFETCH(int, prompts);
    QFETCH(QVariantMap, changes);
    QFETCH(bool, checkable);

    // Direct children come in creation order; push buttons nested deeper, in other child widgets,
    // are left out.
    const QList<QPushButton *> created
            = window->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly);
    // Checked before the list is indexed with the row's order.
    QCOMPARE(created.size(), 27);
    QCOMPARE(panelMembers(), created);
    QPushButton *button = created[order];

    QCOMPARE(button->text(), caption);
    QCOMPARE(button->geometry(), geometry);
    QCOMPARE(button->parentWidget(), window.get());
    // -1 means that the window's layout doesn't manage the button, so the layout can't move it
    // from its fixed position.
    QCOMPARE(window->layout()->indexOf(button), -1);
    QVERIFY(button->isVisible());
    QCOMPARE(button->isCheckable(), checkable);
    // Every visibility button shows its layer visible, the others are plain.
    QCOMPARE(button->styleSheet(), caption == "V" ? White : QString());
    QVERIFY(!button->toolTip().isEmpty());
    // A click leaves the keyboard with the canvas.
    QVERIFY(!(button->focusPolicy() & Qt::ClickFocus));

    // Over the canvas, and above it: the window finds the button at its centre.
    const QRect canvasArea(canvas->mapTo(window.get(), QPoint(0, 0)), canvas->size());
    QVERIFY(canvasArea.contains(geometry));
    QCOMPARE(window->childAt(geometry.center()), button);

    QVariantMap expected = settings(*canvas);
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        // A misspelt key would otherwise be added to the expected map and show up only as an
        // unclear mismatch at the end.
        QVERIFY2(expected.contains(it.key()), qPrintable(it.key()));
        expected[it.key()] = it.value();
    }
    // Cancels each prompt the row announces, so the two "Set..." rows must leave all the settings
    // alone.
    const QList<Prompt> seen
            = clickAnswering(button, QList<std::optional<int>>(prompts, std::nullopt));
    QVERIFY2(driver.problems.isEmpty(), qPrintable(driver.problems.join(QLatin1Char('\n'))));
    QCOMPARE(seen.size(), prompts);
    QCOMPARE(settings(*canvas), expected);
}

void TestToolPanel::layerSelection_data()
{
    QTest::addColumn<int>("n");
    for (int n = 1; n <= 5; ++n)
        QTest::addRow("L%d", n) << n;
}

void TestToolPanel::layerSelection()
{
    // n counts from 1, so n % 5 is the zero-based index of the following layer: 1 gives index 1,
    // and 5 wraps round to 0. It differs from n - 1 for every row.
    QFETCH(int, n);
    // Start from another layer, and with the chosen one hidden.
    click(window->layerButtons[n % 5]);
    QCOMPARE(canvas->currentLayerIndex, n % 5);
    click(window->visibilityButtons[n - 1]);
    // Choosing a layer must not make it visible, so its negative value is kept for comparison.
    const qint32 hidden = canvas->layerOpacity[n - 1];

    PaintSpy spy(canvas);
    // Lets the repaints from the two clicks above happen now, so that after the reset only those
    // following the next click are counted.
    QCoreApplication::processEvents();
    spy.reset();
    click(window->layerButtons[n - 1]);
    QCOMPARE(canvas->currentLayerIndex, n - 1);
    QCOMPARE(canvas->currentLayer, &canvas->layers[n - 1]);
    QCOMPARE(canvas->layerOpacity[n - 1], hidden);
    // Painting happens later, from the event loop, so the check is repeated for up to three
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(spy.coversWidget(), 3000);
}

void TestToolPanel::visibility_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("opacity"); // the layer's recorded sheet opacity
    for (int index = 0; index < 5; ++index)
        QTest::addRow("layer %d", index) << index << 255;
    QTest::addRow("layer 2, sheet 128") << 2 << 128;
    // Zero is the value that a plain change of sign could not hide, since -0 is still 0; its
    // complement is -1.
    QTest::addRow("layer 1, sheet 0") << 1 << 0;
    QTest::addRow("layer 0, sheet 0") << 0 << 0;
}

void TestToolPanel::visibility()
{
    QFETCH(int, index);
    QFETCH(int, opacity);

    // A blue patch on the layer, as a stroke after the sheet dialog would leave it.
    canvas->document()->setLayerOpacity(index, opacity);
    const QRect patch(100, 100, 40, 40);
    QPainter(&canvas->layers[index]).fillRect(patch, Qt::blue);
    // The centre of the 40 x 40 patch is (119, 119). At zoom 1 without panning, the same point
    // serves for the layer and the view.
    const QPoint probe = patch.center();
    const QRgb blue = QColor(Qt::blue).rgb();
    // Pure blue is expected for the rows with 128 and 0 as well: a recorded opacity from 0 up
    // doesn't fade the layer.
    QCOMPARE(shownAt(probe), blue);

    QPushButton *button = window->visibilityButtons[index];
    QCOMPARE(button->styleSheet(), White);
    const QList<qint32> others = canvas->layerOpacity;
    PaintSpy spy(canvas);
    QCoreApplication::processEvents();

    // Odd clicks hide and even ones show. The second round proves that the restored value can be
    // hidden and restored again.
    for (int clicks = 1; clicks <= 4; ++clicks) {
        spy.reset();
        click(button);
        const bool hidden = clicks % 2 == 1;
        QCOMPARE(button->styleSheet(), hidden ? Grey : White);
        QCOMPARE(canvas->layerOpacity[index] < 0, hidden);
        // While hidden the field holds another, negative value, so the recorded opacity can be
        // compared only after showing the layer again.
        if (!hidden)
            QCOMPARE(canvas->layerOpacity[index], opacity);
        QCOMPARE(shownAt(probe) == blue, !hidden);
        if (hidden) // what lies below shows through: the white bottom or the background
            QCOMPARE(shownAt(probe),
                     index == 0 ? canvas->palette().color(QPalette::Window).rgb()
                                : QColor(Qt::white).rgb());
        QTRY_VERIFY_WITH_TIMEOUT(spy.coversWidget(), 3000);
        for (int i = 0; i < 5; ++i) {
            if (i != index)
                QCOMPARE(canvas->layerOpacity[i], others[i]);
        }
    }
}

void TestToolPanel::hiddenLayerKeepsStrokes()
{
    click(window->visibilityButtons[2]);
    click(window->layerButtons[2]);
    stroke(QPoint(150, 160), QPoint(250, 160));
    // The stroke reaches the layer's pixels although the layer is hidden; the view still shows the
    // white bottom layer at that point.
    QCOMPARE(canvas->layers[2].pixelColor(212, 160), QColor(Qt::black));
    QCOMPARE(shownAt(QPoint(212, 160)), QColor(Qt::white).rgb());

    click(window->visibilityButtons[2]);
    QCOMPARE(shownAt(QPoint(212, 160)), QColor(Qt::black).rgb());
    QCOMPARE(canvas->layerOpacity[2], 255);
}

void TestToolPanel::visibilityButtonFollowsEveryChange_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("its button") << "button";
    QTest::newRow("the layer sheet") << "sheet";
    QTest::newRow("an opened file") << "file";
}

// Layer 3, hidden, is made visible again; its button then looks like those
// of the other visible layers, and hiding it again makes it grey.
void TestToolPanel::visibilityButtonFollowsEveryChange()
{
    QFETCH(QString, way);
    QPushButton *button = window->visibilityButtons[2];
    click(button);
    QCOMPARE(button->styleSheet(), Grey);
    // The sheet action is triggered without naming a layer, so layer 3 has to be the current one
    // before it.
    click(window->layerButtons[2]);

    if (way == "button") {
        click(button);
    } else if (way == "sheet") {
        QList<Prompt> seen;
        // Queued before the trigger, and the wait below keeps the local list alive until the
        // handler has filled it.
        driver.expect(answerPrompt(90, &seen));
        window->layerOpacityAction->trigger();
        QVERIFY(QTest::qWaitFor([&] { return driver.allHandled(); }, 10000));
        QCOMPARE(canvas->layerOpacity[2], 90);
    } else {
        // As a file that records the layer as visible sets it.
        canvas->setLayerOpacity(2, 200);
    }
    QVERIFY(canvas->layerOpacity[2] >= 0);
    for (QPushButton *visible : window->visibilityButtons)
        QCOMPARE(visible->styleSheet(), White);

    // Hides the layer through the canvas, without a click, so the button has to follow the canvas:
    // 255 becomes -256, 90 becomes -91 and 200 becomes -201.
    canvas->setLayerOpacity(2, ~canvas->layerOpacity[2]);
    QCOMPARE(button->styleSheet(), Grey);
}

// The current layer, tool and presets, Pan and Zoom show as pressed buttons,
// one in each group, whatever set them.
void TestToolPanel::buttonsShowTheSettings()
{
    // Lists the captions in panel order, not in the order of the clicks, which is why Zoom comes
    // before Pan below.
    const auto checked = [this] {
        QStringList names;
        for (QPushButton *button : panelMembers()) {
            if (button->isChecked())
                names << button->text();
        }
        return names;
    };
    QCOMPARE(checked(), QStringList({"L1", "Pencil", "w1", "o1"}));

    for (QPushButton *button :
         {window->layerButtons[2], window->eraserButton, window->widthPresetButtons[3],
          window->opacityPresetButtons[4], window->panButton, window->zoomButton})
        click(button);
    // The Zoom caption gains a second line with the factor, so looking the button up by the plain
    // caption "Zoom" works only at factor 1.
    QCOMPARE(checked(), QStringList({"L3", "Eracer", "w4", "o5", "Zoom\n2\u00d7", "Pan"}));
    QCOMPARE(window->zoomButton->text(), QString("Zoom\n2\u00d7"));

    // Free values that match no preset leave its group without a pressed
    // button; a second click on Pan turns it off.
    QCOMPARE(clickAnswering(window->widthSetButton, {7, 9}).size(), 2);
    click(window->panButton);
    QCOMPARE(checked(), QStringList({"L3", "Eracer", "o5", "Zoom\n2\u00d7"}));

    // Zooming with Ctrl and the wheel shows on the Zoom button too.
    const QPoint centre = canvas->rect().center();
    // The delta of 240 is two wheel notches of 120 in Qt's units and takes the factor from 2 by
    // way of 4 to 8.
    sendWheel(canvas, centre, QPoint(0, 240), Qt::ControlModifier);
    QCOMPARE(canvas->zoomFactor, 8);
    QCOMPARE(window->zoomButton->text(), QString("Zoom\n8\u00d7"));
    // 8 is the end of the cycle, so the click goes back to 1, where the caption loses its factor
    // and the button is no longer pressed.
    click(window->zoomButton);
    QCOMPARE(canvas->zoomFactor, 1);
    QCOMPARE(window->zoomButton->text(), QString("Zoom"));
    QVERIFY(!window->zoomButton->isChecked());
}

void TestToolPanel::tooltips()
{
    QCOMPARE(window->layerButtons[0]->toolTip(), QString("Layer 1"));
    QCOMPARE(window->layerButtons[4]->toolTip(), QString("Layer 5"));
    QCOMPARE(window->visibilityButtons[0]->toolTip(), QString("Show or hide layer 1"));
    QCOMPARE(window->widthPresetButtons[0]->toolTip(), QString("Width preset 1: thinnest"));
    QCOMPARE(window->widthPresetButtons[4]->toolTip(), QString("Width preset 5: widest"));
    // A set drops duplicates, so 27 entries mean 27 different texts. Captions alone could not tell
    // the five "V" or the two "Set..." buttons apart.
    QSet<QString> texts;
    for (QPushButton *button : panelMembers())
        texts.insert(button->toolTip());
    // Each button says what it does, no two alike.
    QCOMPARE(texts.size(), 27);
}

void TestToolPanel::tools_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("mode");
    // The column holds Qt's enum values as int: Source is 3, SourceOver 0 and Clear 2, the same
    // numbers panel_data expects in compositionMode.
    QTest::newRow("Brush") << "Brush" << int(QPainter::CompositionMode_Source);
    QTest::newRow("Pencil") << "Pencil" << int(QPainter::CompositionMode_SourceOver);
    QTest::newRow("Eracer") << "Eracer" << int(QPainter::CompositionMode_Clear);
}

void TestToolPanel::tools()
{
    QFETCH(QString, caption);
    QFETCH(int, mode);
    // Each tool is chosen after each of the three, itself included: a second click on a pressed
    // button must not switch the tool off.
    for (const char *before : {"Brush", "Pencil", "Eracer"}) {
        click(buttonByCaption(before));
        click(buttonByCaption(caption));
        QCOMPARE(canvas->compositionMode, mode);
    }
}

void TestToolPanel::toolStrokes_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("alpha"); // of the stroke's middle on the white bottom layer
    QTest::addColumn<int>("grey");
    // "o2" gives a mouse stroke (full pressure) the alpha 50 + 255 / 8 = 81.
    QTest::newRow("Brush replaces") << "Brush" << 81 << 0;
    // Black at alpha 81 over opaque white leaves 255 - 81 = 174 in each colour channel and an
    // alpha of 255. Brush, by contrast, replaces the pixel, its alpha included.
    QTest::newRow("Pencil blends") << "Pencil" << 255 << 255 - 81;
    QTest::newRow("Eracer clears") << "Eracer" << 0 << 0;
}

void TestToolPanel::toolStrokes()
{
    QFETCH(QString, caption);
    QFETCH(int, alpha);
    QFETCH(int, grey);
    click(buttonByCaption("o2"));
    click(buttonByCaption(caption));
    // The eight moves lie 25 pixels apart, at 125, 150 and so on to 300, so x = 212 falls between
    // the segment ends at 200 and 225.
    stroke(QPoint(100, 300), QPoint(300, 300));
    // Inside one segment: where the square caps of two segments overlap, the
    // pencil blends twice.
    const QColor middle = canvas->layers[0].pixelColor(212, 300);
    // Two steps of tolerance allow for rounding in the blending and in the premultiplied storage.
    QVERIFY2(qAbs(middle.alpha() - alpha) <= 2, qPrintable(QString::number(middle.alpha())));
    // A cleared pixel has no colour left to compare, so the grey column is not used for the Eracer
    // row.
    if (alpha > 0) {
        QVERIFY2(qAbs(middle.red() - grey) <= 2, qPrintable(middle.name(QColor::HexArgb)));
        QCOMPARE(middle.green(), middle.red());
        QCOMPARE(middle.blue(), middle.red());
    }
    // Away from the stroke the layer is untouched.
    QCOMPARE(canvas->layers[0].pixelColor(212, 320), QColor(Qt::white));
}

void TestToolPanel::presets_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("widthDivisor");
    QTest::addColumn<int>("minWidth");
    QTest::addColumn<int>("opacityDivisor");
    QTest::addColumn<int>("minOpacity");
    // No preset uses a negative number, so finding -7 afterwards proves that the click left the
    // field alone.
    const int keep = -7; // the other pair stays as it was
    QTest::newRow("w1") << "w1" << 100 << 0 << keep << keep;
    QTest::newRow("w2") << "w2" << 50 << 1 << keep << keep;
    QTest::newRow("w3") << "w3" << 25 << 3 << keep << keep;
    QTest::newRow("w4") << "w4" << 50 << 5 << keep << keep;
    QTest::newRow("w5") << "w5" << 50 << 12 << keep << keep;
    QTest::newRow("o1") << "o1" << keep << keep << 1 << 0;
    QTest::newRow("o2") << "o2" << keep << keep << 8 << 50;
    QTest::newRow("o3") << "o3" << keep << keep << 8 << 100;
    QTest::newRow("o4") << "o4" << keep << keep << 25 << 50;
    QTest::newRow("o5") << "o5" << keep << keep << 25 << 200;
}

void TestToolPanel::presets()
{
    QFETCH(QString, caption);
    QFETCH(int, widthDivisor);
    QFETCH(int, minWidth);
    QFETCH(int, opacityDivisor);
    QFETCH(int, minOpacity);
    // Overwrites the start values too. w1 and o1 are what the canvas starts with, and without this
    // their rows would pass even if the click did nothing.
    canvas->widthDivisor = canvas->minWidth = canvas->opacityDivisor = canvas->minOpacity = -7;
    click(buttonByCaption(caption));
    QCOMPARE(canvas->widthDivisor, widthDivisor);
    QCOMPARE(canvas->minWidth, minWidth);
    QCOMPARE(canvas->opacityDivisor, opacityDivisor);
    QCOMPARE(canvas->minOpacity, minOpacity);
}

void TestToolPanel::freeValues_data()
{
    QTest::addColumn<int>("occurrence"); // 0 the width "Set...", 1 the opacity one
    QTest::addColumn<std::optional<int>>("first");
    QTest::addColumn<std::optional<int>>("second");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("divisor");

    // An empty optional stands for pressing Cancel.
    const std::optional<int> cancel;
    // Both settings start at 4 (minimum) and 33 (divisor).
    for (int occurrence : {0, 1}) {
        const char *kind = occurrence == 0 ? "width" : "opacity";
        QTest::addRow("%s accepted", kind)
                << occurrence << std::optional(9) << std::optional(60) << 9 << 60;
        QTest::addRow("%s cancelled", kind) << occurrence << cancel << cancel << 4 << 33;
        // Each prompt takes effect by itself: an accepted minimum stays although the second prompt
        // is cancelled.
        QTest::addRow("%s first only", kind)
                << occurrence << std::optional(255) << cancel << 255 << 33;
        // Cancelling the first prompt doesn't skip the second, whose answer is still stored.
        QTest::addRow("%s second only", kind) << occurrence << cancel << std::optional(1) << 4 << 1;
        QTest::addRow("%s coof 0", kind)
                << occurrence << std::optional(0) << std::optional(0) << 0 << 0;
    }
}

void TestToolPanel::freeValues()
{
    QFETCH(int, occurrence);
    QFETCH(std::optional<int>, first);
    QFETCH(std::optional<int>, second);
    QFETCH(int, minimum);
    QFETCH(int, divisor);

    const bool width = occurrence == 0;
    // References into the canvas, so the comparisons at the end read what the click has left
    // there, not copies from before it.
    int &minimumField = width ? canvas->minWidth : canvas->minOpacity;
    int &divisorField = width ? canvas->widthDivisor : canvas->opacityDivisor;
    int &otherMinimum = width ? canvas->minOpacity : canvas->minWidth;
    int &otherDivisor = width ? canvas->opacityDivisor : canvas->widthDivisor;
    // The four fields get four different numbers, so a value written to the wrong field, or to the
    // other pair, shows up.
    minimumField = 4;
    divisorField = 33;
    otherMinimum = 6;
    otherDivisor = 7;

    const QList<Prompt> seen
            = clickAnswering(buttonByCaption("Set...", occurrence), {first, second});
    QVERIFY2(driver.problems.isEmpty(), qPrintable(driver.problems.join(QLatin1Char('\n'))));
    // Must hold before both entries are indexed below.
    QCOMPARE(seen.size(), 2);

    const Prompt &p1 = seen[0];
    QCOMPARE(p1.title, width ? QString("Min width") : QString("Min opacity"));
    QCOMPARE(p1.label, width ? QString("min width:") : QString("min opacity:"));
    QCOMPARE(p1.value, 4);
    const Prompt &p2 = seen[1];
    // Title and label are compared as the window spells them, so correcting the wording there
    // means changing it here too.
    QCOMPARE(p2.title, QString("Coof of reduction of preassure"));
    QCOMPARE(p2.label, QString("coof:"));
    // The second prompt opens on the divisor, not on the first answer.
    QCOMPARE(p2.value, 33);
    for (const Prompt &p : seen) {
        QCOMPARE(p.minimum, 0);
        QCOMPARE(p.maximum, 255);
        QCOMPARE(p.step, 1);
        // Compares addresses only: the prompt has to belong to the main window.
        QCOMPARE(p.parent, window.get());
    }

    QCOMPARE(minimumField, minimum);
    QCOMPARE(divisorField, divisor);
    QCOMPARE(otherMinimum, 6);
    QCOMPARE(otherDivisor, 7);
}

void TestToolPanel::zoomCycles()
{
    // An offset other than zero shows that zooming leaves the pan alone.
    canvas->panOffset = QPoint(13, 21);
    PaintSpy spy(canvas);
    QCoreApplication::processEvents();
    // Starting from 1, the fourth click wraps from 8 back to 1 and the fifth shows that the cycle
    // goes on.
    for (int expected : {2, 4, 8, 1, 2}) {
        spy.reset();
        click(window->zoomButton);
        QCOMPARE(canvas->zoomFactor, expected);
        QCOMPARE(canvas->panOffset, QPoint(13, 21));
        QTRY_VERIFY_WITH_TIMEOUT(spy.coversWidget(), 3000);
    }
    // Any factor off the cycle starts it again.
    canvas->zoomFactor = 3;
    click(window->zoomButton);
    QCOMPARE(canvas->zoomFactor, 1);
}

void TestToolPanel::panDragsTheView()
{
    const QImage before = canvas->layers[0].copy();
    click(window->panButton);
    QCOMPARE(canvas->panMode, true);
    // The picture moves with the pointer, by the drag's (-120, -320).
    stroke(QPoint(240, 400), QPoint(120, 80));
    // The offset is the layer point at the view's origin, so it grows as the pointer moves left
    // and up: 240 - 120 = 120 and 400 - 80 = 320.
    QCOMPARE(canvas->panOffset, QPoint(120, 320));
    // In pan mode the same mouse drag must not draw.
    QCOMPARE(canvas->layers[0], before);

    click(window->panButton);
    QCOMPARE(canvas->panMode, false);
    stroke(QPoint(100, 300), QPoint(300, 300));
    // Switching Pan off keeps the offset, and drawing doesn't change it.
    QCOMPARE(canvas->panOffset, QPoint(120, 320));
    // Drawn at the layer point under the view point, the offset added.
    QCOMPARE(canvas->layers[0].pixelColor(332, 620), QColor(Qt::black));
    // This is where the stroke would land if the offset were ignored; with it, view point (212,
    // 300) becomes layer point (332, 620).
    QCOMPARE(canvas->layers[0].pixelColor(212, 300), QColor(Qt::white));
}

// The test class carries Q_OBJECT in a .cpp, so the moc output has to be included after it for the
// slots to be found.
QTEST_MAIN(TestToolPanel)
#include "tst_toolpanel.moc"
