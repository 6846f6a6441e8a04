// The close prompt: what each answer to "Save changes to the picture before
// closing?" does to the window. Which sequences leave work unsaved is the
// document's test.

#include "canvas/tabletcanvas.h"
#include "document/picturedocument.h"
#include "history/canvashistory.h"
#include "modaldialogdriver.h"
#include "pointerinput.h"
#include "ui/closeprompt.h"
#include "ui/filecommands.h"
#include "ui/mainwindow.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QWindow>
#include <QtTest>

namespace {

// Runs a sequence of operations on a document, separated by spaces: "d<n>" a
// step on layer n, "ora" a save of the whole picture.
void play(PictureDocument &document, const QString &operations)
{
    for (const QString &op : operations.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (op.startsWith(QLatin1String("d"))) {
            document.setCurrentLayer(op.mid(1).toInt());
            document.laySheet(128);
        } else if (op == QLatin1String("ora")) {
            document.markSaved(QStringLiteral("/nowhere/picture.ora"));
        } else {
            QFAIL(qPrintable(op));
        }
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

class ClosePromptTest : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void windowAsksOnEveryWayOfClosing_data();
    void windowAsksOnEveryWayOfClosing();
    void titleFollowsPictureFile();
};

void ClosePromptTest::answers_data()
{
    QTest::addColumn<QString>("operations");
    // The save's result: "ok" saves the whole picture, "one" writes a single
    // image (which leaves the picture unsaved), "fail" returns false, as a
    // failed or cancelled save does.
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

    PictureDocument document;
    QWidget window;
    play(document, operations);
    int saveCalls = 0;
    ClosePrompt prompt(&window, &document, [&] {
        ++saveCalls;
        if (save == QLatin1String("fail"))
            return false;
        if (save == QLatin1String("ok"))
            document.markSaved(QStringLiteral("/nowhere/picture.ora"));
        return true;
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ModalDialogDriver driver;
    for (int button : buttons)
        driver.expect(answer(QMessageBox::StandardButton(button)));
    QCOMPARE(window.close(), closed);
    QVERIFY2(driver.problems.isEmpty(), qPrintable(driver.problems.join(QLatin1Char('\n'))));
    QVERIFY(driver.allHandled());
    QCOMPARE(window.isVisible(), !closed);
    QCOMPARE(saveCalls, saves);
    QCOMPARE(prompt.endedCleanly(), closed);

    // Once answered, closing again does not ask again until the picture changes.
    if (closed && !buttons.isEmpty()) {
        QVERIFY(prompt.mayClose());
        play(document, QStringLiteral("d0"));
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
    QVERIFY(!window.document->isSaved());

    const auto closeTheWay = [&] {
        if (way == QLatin1String("exit"))
            window.quitAction->trigger();
        else
            window.close();
    };
    ModalDialogDriver driver;
    driver.expect(answer(QMessageBox::Cancel));
    closeTheWay();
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
