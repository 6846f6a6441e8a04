// The close prompt and the rules behind it: which sequences of steps, saves
// and opens leave work unsaved, and what each answer to "Save changes to the
// picture before closing?" does to the window.

#include "canvas/tabletcanvas.h"
#include "history/canvashistory.h"
#include "modaldialogdriver.h"
#include "pointerinput.h"
#include "ui/closeprompt.h"
#include "ui/filecommands.h"
#include "ui/mainwindow.h"
#include "ui/unsavedchanges.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QWindow>
#include <QtTest>

namespace {

// A step that changes the layers of a mask.
class MaskStep : public QUndoCommand
{
public:
    explicit MaskStep(quint32 layers) : layers(layers) { }
    // Bit n stands for layer n. The class overrides neither redo() nor undo(), so pushing or
    // undoing a step only moves the stack's index, and no canvas is needed.
    const quint32 layers;
};

// UnsavedChanges calls this to learn what a command touched. A command that is not a MaskStep
// fails the cast and counts as touching every layer, so an unknown step cannot hide a change.
quint32 layersOfStep(const QUndoCommand *command)
{
    const auto *step = dynamic_cast<const MaskStep *>(command);
    return step ? step->layers : UnsavedChanges::AllLayers;
}

// Runs a sequence of operations, separated by spaces: "d<n>" a step on layer
// n, "D" a step on every layer, "u" undo, "r" redo, "ora" a file holding
// every layer (an .ora saved or opened), "img<n>" a single image holding
// layer n, "lost" a picture no file holds (a recovered one).
void play(QUndoStack &stack, UnsavedChanges &changes, const QString &operations)
{
    // The comparisons are case-sensitive, so "D" does not fall into the "d<n>" branch. For "d2",
    // mid(1) is "2" and the mask is 1 << 2 = 0x4. The stack owns a pushed step and deletes the
    // undone ones above it. An unknown word reaches QFAIL, which marks the test failed but returns
    // from play() only, so the caller goes on.
    for (const QString &op : operations.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (op.startsWith(QLatin1String("d")))
            stack.push(new MaskStep(1u << op.mid(1).toUInt()));
        else if (op == QLatin1String("D"))
            stack.push(new MaskStep(UnsavedChanges::AllLayers));
        else if (op == QLatin1String("u"))
            stack.undo();
        else if (op == QLatin1String("r"))
            stack.redo();
        else if (op == QLatin1String("ora"))
            changes.markHeld(UnsavedChanges::AllLayers);
        else if (op.startsWith(QLatin1String("img")))
            changes.markHeld(1u << op.mid(3).toUInt());
        else if (op == QLatin1String("lost"))
            changes.markNoneHeld();
        else
            QFAIL(qPrintable(op));
    }
}

// Answers the close prompt with a button, after checking it is the prompt.
ModalDialogDriver::Handler answer(QMessageBox::StandardButton button)
{
    // The button is captured by value because the handler runs after answer() has returned. A
    // dialog with another text, other buttons or a default other than Save gets false and is left
    // unclicked.
    return [button](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (!box || box->text() != QLatin1String("Save changes to the picture before closing?")
            || box->standardButtons()
                    != (QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel)
            || box->defaultButton() != box->button(QMessageBox::Save))
            return false;
        box->button(button)->click();
        return true;
    };
}

} // namespace

// Tests the same rules at three levels: UnsavedChanges on a bare undo stack, ClosePrompt on a
// plain widget with a counted save, and both inside a real MainWindow with strokes and a file.
class ClosePromptTest : public QObject
{
    Q_OBJECT

private slots:
    void unsavedRules_data();
    void unsavedRules();
    void unsavedSignalFollowsState();
    void answers_data();
    void answers();
    void windowAsksOnEveryWayOfClosing_data();
    void windowAsksOnEveryWayOfClosing();
    void titleFollowsPictureFile();
};

// Each expected mask is the set of layers that differ from what a file, or the blank start, holds.
// Bit n is layer n: "d1 d2" gives 0x2 | 0x4 = 0x6, and 0x1f is all five layers. The unsaved column
// is true exactly where the mask is not zero.
void ClosePromptTest::unsavedRules_data()
{
    QTest::addColumn<QString>("operations");
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<quint32>("changed");

    QTest::newRow("blank start") << "" << false << 0u;
    QTest::newRow("a stroke") << "d1" << true << 0x2u;
    QTest::newRow("strokes, .ora saved") << "d1 d2" << true << 0x6u;
    QTest::newRow("stroke then .ora") << "d1 d2 ora" << false << 0u;
    QTest::newRow("undo past the save") << "d1 ora u" << true << 0x2u;
    QTest::newRow("undo and redo back to the save") << "d1 ora u r" << false << 0u;
    QTest::newRow("redo past the save") << "d1 d2 u ora r" << true << 0x4u;
    // Pushing d2 deletes the undone d1, so neither undo nor redo can reach the saved state again.
    // The expected mask is then every layer, 0x1f, not just the 0x2 that d1 touched.
    QTest::newRow("new step after undoing past the save") << "d1 ora u d2 u" << true << 0x1fu;
    QTest::newRow("undo back to the blank start") << "d1 d3 u u" << false << 0u;
    QTest::newRow("an image holds its layer only") << "d1 d2 img1" << true << 0x4u;
    QTest::newRow("an image of each changed layer") << "d1 d2 img1 img2" << false << 0u;
    QTest::newRow("image save, later step undone") << "d1 img1 d2 u" << false << 0u;
    // Two reasons add up: no file has held layer 1 since d1 (0x2), and undoing d2 takes layer 2
    // away from what the image holds (0x4), giving 0x6.
    QTest::newRow("undo of a step an image holds") << "d1 d2 img2 u" << true << 0x6u;
    QTest::newRow("image opened into its layer") << "d3 img3" << false << 0u;
    QTest::newRow("whole picture opened") << "d1 D ora" << false << 0u;
    QTest::newRow("recovered picture") << "D lost" << true << 0x1fu;
    QTest::newRow("recovered, one image saved") << "D lost img0" << true << 0x1eu;
    QTest::newRow("recovered, then .ora saved") << "D lost ora" << false << 0u;
}

void ClosePromptTest::unsavedRules()
{
    QFETCH(QString, operations);
    QFETCH(bool, unsaved);
    QFETCH(quint32, changed);

    QUndoStack stack;
    UnsavedChanges changes(&stack, layersOfStep);
    play(stack, changes, operations);
    QCOMPARE(changes.changedLayers(), changed);
    QCOMPARE(changes.isUnsaved(), unsaved);
}

void ClosePromptTest::unsavedSignalFollowsState()
{
    QUndoStack stack;
    UnsavedChanges changes(&stack, layersOfStep);
    QSignalSpy spy(&changes, &UnsavedChanges::unsavedChanged);
    // d1 turns the state unsaved (true). d2 leaves it unsaved, and so does img1, as layer 2 is
    // still in no file, so neither signals. Then ora gives false, undoing d2 true and redoing it
    // false: four signals from six operations.
    play(stack, changes, QStringLiteral("d1 d2"));
    play(stack, changes, QStringLiteral("img1"));
    play(stack, changes, QStringLiteral("ora u r"));
    // Stops at a wrong count, before the loop could index past the four expected values.
    QCOMPARE(spy.size(), 4);
    const QList<bool> expected{true, false, true, false};
    for (int i = 0; i < spy.size(); ++i)
        QCOMPARE(spy[i].at(0).toBool(), expected[i]);
}

void ClosePromptTest::answers_data()
{
    QTest::addColumn<QString>("operations");
    // The save's result: "ok" holds every layer, "one" holds layer 1 only,
    // "fail" returns false, as a failed or cancelled save does.
    QTest::addColumn<QString>("save");
    QTest::addColumn<QList<int>>("buttons"); // the answers, in order
    QTest::addColumn<int>("saves");
    QTest::addColumn<bool>("closed");

    using B = QMessageBox;
    QTest::newRow("nothing unsaved: no question") << "d1 ora"
                                                  << "ok" << QList<int>{} << 0 << true;
    QTest::newRow("save") << "d1"
                          << "ok" << QList<int>{B::Save} << 1 << true;
    QTest::newRow("save fails or is cancelled") << "d1"
                                                << "fail" << QList<int>{B::Save} << 1 << false;
    // The save holds layer 1 (0x2) but leaves d2's 0x4 unsaved, so the question comes a second
    // time and needs a second answer, while the save itself runs once.
    QTest::newRow("save holds part, then cancel")
            << "d1 d2"
            << "one" << QList<int>{B::Save, B::Cancel} << 1 << false;
    QTest::newRow("save holds part, then discard")
            << "d1 d2"
            << "one" << QList<int>{B::Save, B::Discard} << 1 << true;
    QTest::newRow("discard") << "d1"
                             << "ok" << QList<int>{B::Discard} << 0 << true;
    QTest::newRow("cancel") << "d1"
                            << "ok" << QList<int>{B::Cancel} << 0 << false;
}

void ClosePromptTest::answers()
{
    QFETCH(QString, operations);
    QFETCH(QString, save);
    QFETCH(QList<int>, buttons);
    QFETCH(int, saves);
    QFETCH(bool, closed);

    QUndoStack stack;
    QWidget window;
    UnsavedChanges changes(&stack, layersOfStep);
    play(stack, changes, operations);
    int saveCalls = 0;
    // The callback updates changes before it returns. Its true says only that a save took place,
    // so the prompt has to learn from changes whether something is still unsaved.
    ClosePrompt prompt(&window, &changes, [&] {
        ++saveCalls;
        if (save == QLatin1String("fail"))
            return false;
        changes.markHeld(save == QLatin1String("one") ? 0x2u : UnsavedChanges::AllLayers);
        return true;
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ModalDialogDriver driver;
    // The answers are queued before close(), because its return value already depends on them.
    for (int button : buttons)
        driver.expect(answer(QMessageBox::StandardButton(button)));
    // The window is a plain QWidget, so a refused close can come only from the prompt.
    QCOMPARE(window.close(), closed);
    QVERIFY2(driver.problems.isEmpty(), qPrintable(driver.problems.join(QLatin1Char('\n'))));
    QVERIFY(driver.allHandled());
    QCOMPARE(window.isVisible(), !closed);
    QCOMPARE(saveCalls, saves);
    QCOMPARE(prompt.endedCleanly(), closed);

    // Once answered, closing again does not ask again until the picture changes.
    if (closed && !buttons.isEmpty()) {
        // After Discard the step is still unsaved, so true here rests on the answer already given,
        // and none is queued for another question. The new step on layer 0 then makes that answer
        // stale.
        QVERIFY(prompt.mayClose());
        stack.push(new MaskStep(0x1));
        QVERIFY(!prompt.endedCleanly());
    }
}

void ClosePromptTest::windowAsksOnEveryWayOfClosing_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("File > Exit") << "exit";
    QTest::newRow("the close button") << "close";
}

// Ctrl+Q is File > Exit where the platform's Quit keys have it (X11, not
// the offscreen platform); the end-to-end test presses it.
void ClosePromptTest::windowAsksOnEveryWayOfClosing()
{
    QFETCH(QString, way);
    auto *canvas = new TabletCanvas; // owned by the window
    MainWindow window(canvas);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    mouseStroke(canvas, {{20, 20}, {120, 90}});
    QVERIFY(window.unsavedChanges->isUnsaved());

    const auto closeTheWay = [&] {
        if (way == QLatin1String("exit"))
            window.quitAction->trigger();
        else
            window.close();
    };
    ModalDialogDriver driver;
    driver.expect(answer(QMessageBox::Cancel));
    closeTheWay();
    // The wait allows for a prompt that comes up only after closeTheWay() has returned.
    QVERIFY(QTest::qWaitFor([&] { return driver.allHandled(); }, 5000));
    QVERIFY2(driver.problems.isEmpty(), qPrintable(driver.problems.join(QLatin1Char('\n'))));
    QVERIFY(window.isVisible());
    QVERIFY(!window.closePrompt->endedCleanly());

    driver.expect(answer(QMessageBox::Discard));
    window.close();
    QVERIFY(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000));
    QVERIFY2(driver.problems.isEmpty(), qPrintable(driver.problems.join(QLatin1Char('\n'))));
    QVERIFY(window.closePrompt->endedCleanly());
}

// "Nibora" while no file holds the picture; then the file's name, marked
// while something is unsaved.
void ClosePromptTest::titleFollowsPictureFile()
{
    auto *canvas = new TabletCanvas;
    MainWindow window(canvas);
    // windowHandle() is null until the native window exists, so the title is read only once the
    // window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    mouseStroke(canvas, {{20, 20}, {120, 90}});
    QCOMPARE(window.windowHandle()->title(), QStringLiteral("Nibora"));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("picture.ora"));
    QVERIFY(window.fileCommands->saveFile(file));
    QCOMPARE(window.windowFilePath(), file);
    QVERIFY(!window.isWindowModified());
    // Only the start is compared, as the platform may add the application's name after the file's.
    QVERIFY2(window.windowHandle()->title().startsWith(QLatin1String("picture.ora"))
                     && !window.windowHandle()->title().contains(QLatin1Char('*')),
             qPrintable(window.windowHandle()->title()));

    mouseStroke(canvas, {{30, 100}, {150, 20}});
    QVERIFY(window.isWindowModified());
    QVERIFY2(window.windowHandle()->title().startsWith(QLatin1String("picture.ora*")),
             qPrintable(window.windowHandle()->title()));
    // Undoing the second stroke returns to the step that was saved, so the mark goes without
    // another save.
    canvas->history()->undo();
    QVERIFY(!window.isWindowModified());
}

QTEST_MAIN(ClosePromptTest)
#include "tst_closeprompt.moc"
