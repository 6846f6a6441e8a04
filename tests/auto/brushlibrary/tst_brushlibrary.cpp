// Brush > Brush Library...: the dialog lists every brush of a collection by
// its order.conf groups, with icons and names, skips damaged brushes with
// one message naming them, and the brush chosen becomes the tool, painting,
// shown on the panel and in the title, until a panel tool is chosen.
#include "brush/brushcollection.h"
#include "brush/librarybrush.h"
#include "canvas/tabletcanvas.h"
#include "pointerinput.h"
#include "ui/mainwindow.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Where the settings go, away from the user's, made before the application.
QTemporaryDir *configHome = nullptr;

// Copies one installed brush, file and preview icon, under a new name. The QVERIFY checks return
// from the function they stand in, which is why the file helpers here return void.
void copyBrush(const QString &from, const QString &folder, const QString &to, bool icon = true)
{
    const QString source = BrushCollection::fileIn(BrushCollection::defaultFolder(), from);
    // The new name may hold a subfolder, as "inks/pen" does, and QFile::copy creates no folders.
    // It also refuses to overwrite, so each target name can be used once per folder.
    QDir().mkpath(QFileInfo(folder + QLatin1Char('/') + to).path());
    QVERIFY(QFile::copy(source, BrushCollection::fileIn(folder, to)));
    if (icon) {
        QString sourceIcon = source;
        // The icon lies beside the brush: ".../pen.myb" has ".../pen_prev.png". Passing icon as
        // false leaves it out, to make a brush without a preview.
        sourceIcon.replace(QLatin1String(".myb"), QLatin1String("_prev.png"));
        QVERIFY(QFile::copy(sourceIcon, folder + QLatin1Char('/') + to + "_prev.png"));
    }
}

// Creates the parent folders as needed and replaces what the file held. The bytes are flushed when
// the QFile goes out of scope, so the file is complete on return.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The brushes of the view's model as "group/name" of UserRole, in order.
QStringList listed(const QAbstractItemModel &model)
{
    // Walks the two levels of the model, groups and the brushes under them, giving entries such as
    // "Inks:inks/pen".
    QStringList names;
    for (int g = 0; g < model.rowCount(); ++g) {
        const QModelIndex group = model.index(g, 0);
        for (int b = 0; b < model.rowCount(group); ++b) {
            const QModelIndex brush = model.index(b, 0, group);
            names << group.data().toString() + QLatin1Char(':')
                            + brush.data(Qt::UserRole).toString();
            // A missing icon adds an entry of its own, so a comparison with a list of plain names
            // fails on it.
            if (brush.data(Qt::DecorationRole).value<QIcon>().isNull())
                names << QStringLiteral("(no icon)");
        }
    }
    return names;
}

// Bounding rectangle of the pixels that are not fully transparent. A blank layer gives a null
// rectangle, whose left is 0 and right is -1.
QRect paintedArea(const QImage &layer)
{
    QRect area;
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x)
            if (qAlpha(layer.pixel(x, y)) != 0)
                area |= QRect(x, y, 1, 1);
    return area;
}
} // namespace

// Each test gets a new window and canvas, but the settings folder is shared by the whole run, so a
// choice one test stores can still be there for the next.
class TestBrushLibrary : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this before it constructs the application, so the variable is in place
    // before anything asks for a settings path.
    static void initMain()
    {
        configHome = new QTemporaryDir;
        qputenv("XDG_CONFIG_HOME", configHome->path().toLocal8Bit());
    }

private slots:
    void init();
    void cleanup();
    void cleanupTestCase();

    void installedCollectionIsListedWhole();
    void damagedBrushesAreSkippedWithOneMessage();
    void chosenBrushIsTheToolUntilAPanelTool();
    void cancelKeepsTheTool();

private:
    // Opens the library; the dialog.
    QDialog *openLibrary();

    // Owns the canvas too: the canvas pointer is valid only from init() to cleanup().
    std::unique_ptr<MainWindow> window;
    TabletCanvas *canvas = nullptr;
    std::unique_ptr<QTemporaryDir> collection;
};

void TestBrushLibrary::init()
{
    // A folder set in the environment of the test run would otherwise replace the installed
    // collection.
    qunsetenv(BrushCollection::FolderVariable);
    canvas = new TabletCanvas; // owned by the window
    window = std::make_unique<MainWindow>(canvas);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

// Runs after a failed test as well, so neither the window nor the folder variable reaches the next
// one. The window goes first, while the collection it may have read still exists.
void TestBrushLibrary::cleanup()
{
    window.reset();
    collection.reset();
    qunsetenv(BrushCollection::FolderVariable);
}

void TestBrushLibrary::cleanupTestCase()
{
    delete configHome;
}

// Relies on the action returning with the dialog still open, not running it to its end. Gives null
// if no dialog was made, which callers check before using it.
QDialog *TestBrushLibrary::openLibrary()
{
    window->brushLibraryAction->trigger();
    return window->findChild<QDialog *>(QStringLiteral("brushLibrary"));
}

// Every brush order.conf lists, in its group and order, with its icon: the
// installed collection has no damaged brush, so no message either.
void TestBrushLibrary::installedCollectionIsListedWhole()
{
    // The expected list is parsed here from order.conf itself, independently of the collection's
    // own reader: after "Group: Inks", the line "inks/pen" becomes "Inks:inks/pen".
    QStringList expected;
    QFile order(BrushCollection::defaultFolder() + QLatin1String("/order.conf"));
    QVERIFY(order.open(QIODevice::ReadOnly | QIODevice::Text));
    QString group;
    while (!order.atEnd()) {
        const QString line = QString::fromUtf8(order.readLine()).trimmed();
        if (line.startsWith(QLatin1String("Group:")))
            group = line.mid(6).trimmed();
        else if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            expected << group + QLatin1Char(':') + line;
    }
    // Guards against an order.conf that is nearly empty, with which the comparison below would
    // prove little.
    QVERIFY(expected.size() > 100);

    QDialog *dialog = openLibrary();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    const auto *view = dialog->findChild<QAbstractItemView *>();
    QVERIFY(view);
    QCOMPARE(listed(*view->model()), expected);
    QVERIFY(!dialog->findChild<QMessageBox *>());
}

void TestBrushLibrary::damagedBrushesAreSkippedWithOneMessage()
{
    collection = std::make_unique<QTemporaryDir>();
    const QString folder = collection->path();
    // Of the four brushes in Inks only inks/pen is whole: damaged is cut-off JSON, noicon lacks
    // its preview and gone has no file at all.
    writeFile(folder + "/order.conf",
              "# groups\nGroup: Inks\ninks/pen\ninks/damaged\ninks/noicon\ninks/gone\n"
              "Group: Soft\nsoft/charcoal\n");
    copyBrush(QStringLiteral("classic/pen"), folder, QStringLiteral("inks/pen"));
    writeFile(folder + "/inks/damaged.myb", "{\"version\": 3, \"settings\": {\"opaque\": ");
    // With a good icon in place, the broken JSON is the only reason left to skip this brush. The
    // icon is taken from the copied pen, so that copy must come first.
    QVERIFY(QFile::copy(folder + "/inks/pen_prev.png", folder + "/inks/damaged_prev.png"));
    copyBrush(QStringLiteral("classic/pen"), folder, QStringLiteral("inks/noicon"), false);
    copyBrush(QStringLiteral("classic/charcoal"), folder, QStringLiteral("soft/charcoal"));
    // In the folder but not in order.conf: it is expected last, under the group "Other".
    copyBrush(QStringLiteral("classic/brush"), folder, QStringLiteral("extra"));
    // Set after the window was made, so the folder has to be looked up when the library opens.
    qputenv(BrushCollection::FolderVariable, folder.toLocal8Bit());

    QDialog *dialog = openLibrary();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    const auto *view = dialog->findChild<QAbstractItemView *>();
    QCOMPARE(listed(*view->model()),
             QStringList({"Inks:inks/pen", "Soft:soft/charcoal", "Other:extra"}));
    const QList<QMessageBox *> boxes = dialog->findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes[0]->isVisible());
    const QString text = boxes[0]->text();
    for (const char *name : {"inks/damaged", "inks/noicon", "inks/gone"})
        QVERIFY2(text.contains(QLatin1String(name)), qPrintable(text));
    QVERIFY(!text.contains(QLatin1String("inks/pen:")));
}

// Chosen, the brush paints the stroke (a charcoal stroke is broken, unlike
// the pencil's line), no panel tool is pressed and the title names it; it
// is kept in the settings and chosen again when the library opens next.
// Pencil ends it.
void TestBrushLibrary::chosenBrushIsTheToolUntilAPanelTool()
{
    QDialog *dialog = openLibrary();
    QVERIFY(dialog);
    auto *view = dialog->findChild<QAbstractItemView *>();
    // The search starts at the first group and must be recursive, since brushes are children of
    // groups. It stops at one hit, so the size below is 0 or 1.
    const QModelIndexList found = view->model()->match(view->model()->index(0, 0), Qt::UserRole,
                                                       QStringLiteral("classic/charcoal"), 1,
                                                       Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(found.size(), 1);
    view->setCurrentIndex(found[0]);
    auto *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    QVERIFY(ok->isEnabled());
    ok->click();
    // The closed dialog may be deleted only once events run. Waiting for that keeps the next
    // openLibrary() from finding the old one.
    QVERIFY(QTest::qWaitFor([&] { return !window->findChild<QDialog *>("brushLibrary"); }));

    QVERIFY(canvas->libraryBrush);
    QCOMPARE(window->libraryBrushName(), QStringLiteral("classic/charcoal"));
    QVERIFY(!window->brushButton->isChecked());
    QVERIFY(!window->pencilButton->isChecked());
    QVERIFY(!window->eraserButton->isChecked());
    QVERIFY2(window->windowTitle().contains(QLatin1String("classic/charcoal")),
             qPrintable(window->windowTitle()));
    QCOMPARE(QSettings(QStringLiteral("Nibora"), QStringLiteral("nibora"))
                     .value(QLatin1String(MainWindow::LibraryBrushKey))
                     .toString(),
             QStringLiteral("classic/charcoal"));

    const int layer = canvas->currentLayerIndex;
    const QImage before = canvas->layers[layer];
    mouseStroke(canvas, {{40, 60}, {80, 70}, {120, 80}, {160, 90}, {200, 100}});
    const QRect area = paintedArea(canvas->layers[layer]);
    QVERIFY(canvas->layers[layer] != before);
    // The stroke runs from x = 40 to 200; the 10 pixels of slack at each end allow for a broken
    // stroke. An unpainted layer fails, its right being -1.
    QVERIFY2(area.left() < 50 && area.right() > 190,
             qPrintable(QStringLiteral("%1 %2").arg(area.left()).arg(area.right())));

    dialog = openLibrary();
    view = dialog->findChild<QAbstractItemView *>();
    QCOMPARE(view->currentIndex().data(Qt::UserRole).toString(), QStringLiteral("classic/charcoal"));
    dialog->reject();

    window->pencilButton->click();
    QVERIFY(!canvas->libraryBrush);
    QVERIFY(window->pencilButton->isChecked());
    QVERIFY(!window->windowTitle().contains(QLatin1String("charcoal")));
    QCOMPARE(canvas->compositionMode, int(TabletCanvas::PencilTool));
}

void TestBrushLibrary::cancelKeepsTheTool()
{
    window->eraserButton->click();
    QDialog *dialog = openLibrary();
    QVERIFY(dialog);
    auto *view = dialog->findChild<QAbstractItemView *>();
    // The first brush of the first group is made current, so that Cancel has a selection to
    // discard.
    view->setCurrentIndex(view->model()->index(0, 0, view->model()->index(0, 0)));
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    QVERIFY(!canvas->libraryBrush);
    QVERIFY(window->eraserButton->isChecked());
    QCOMPARE(canvas->compositionMode, int(TabletCanvas::EraserTool));
}

QTEST_MAIN(TestBrushLibrary)
#include "tst_brushlibrary.moc"
