/*
 * Drives a real main window through its menus and checks what each entry shows and what it does to
 * the canvas. Each test row gets a new window, canvas and temporary folder from init, and cleanup
 * takes them down again. Tests that open a dialog follow one pattern: queue a handler with the
 * driver, trigger the action, then compare what the handler recorded by reference with what the
 * canvas or the folder now holds. The menu tests are table driven and find actions by member name.
 * The Ctrl+Q test also swaps the global platform theme, so there the order in which window and
 * theme go away matters.
 */
#include "canvas/tabletcanvas.h"
#include "dialoganswers.h"
#include "document/picturedocument.h"
#include "modaldialogdriver.h"
#include "ui/mainwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformtheme.h>

#include <memory>

namespace {

// The platform theme with another keyboard scheme, everything else passed on:
// lets a test see the standard key bindings of another kind of platform.
class KeyboardSchemeTheme : public QPlatformTheme
{
public:
    // The base may be null; each override that passes a call on then falls back to the default
    // theme or to a null or false answer.
    KeyboardSchemeTheme(const QPlatformTheme *base, KeyboardSchemes scheme)
        : base(base), scheme(scheme)
    { }
    QVariant themeHint(ThemeHint hint) const override
    {
        // Only this hint is replaced. QKeySequence::keyBindings picks its keys by the keyboard
        // scheme of the theme in force, so changing the hint is enough to change the standard
        // keys.
        if (hint == KeyboardScheme)
            return int(scheme);
        return base ? base->themeHint(hint) : QPlatformTheme::themeHint(hint);
    }
    const QPalette *palette(Palette type) const override
    {
        return base ? base->palette(type) : nullptr;
    }
    const QFont *font(Font type) const override { return base ? base->font(type) : nullptr; }
    bool usePlatformNativeDialog(DialogType type) const override
    {
        // Without a base there are no native dialogs, which agrees with the null helper returned
        // below.
        return base && base->usePlatformNativeDialog(type);
    }
    QPlatformDialogHelper *createPlatformDialogHelper(DialogType type) const override
    {
        return base ? base->createPlatformDialogHelper(type) : nullptr;
    }

private:
    // Not owned. It has to outlive this object, which holds for the application's own theme that
    // ctrlQ passes in.
    const QPlatformTheme *base;
    KeyboardSchemes scheme;
};

// Every pixel of image, read back unpremultiplied, equals expected.
bool isUniform(const QImage &image, QRgb expected, QString *mismatch)
{
    // Layers may be stored premultiplied, so compare in plain ARGB: white at alpha 77 is stored as
    // 77, 77, 77, 77 and reads back as 255, 255, 255, 77. A layer format without alpha reads back
    // with alpha 255.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (argb.pixel(x, y) != expected) {
                *mismatch = QStringLiteral("pixel (%1, %2) is %3, not %4")
                                    .arg(x)
                                    .arg(y)
                                    .arg(argb.pixel(x, y), 8, 16, QLatin1Char('0'))
                                    .arg(expected, 8, 16, QLatin1Char('0'));
                // Stops at the first differing pixel, and mismatch is written only here. The
                // caller may therefore use it as the failure message without checking it first.
                return false;
            }
    // An empty image also ends here, having no pixel that differs, so callers compare the size
    // first.
    return true;
}

void fillRect(QImage &layer, const QRect &rect, const QColor &color)
{
    // The painter ends with this function, so the layer is free again when the caller copies or
    // replaces it.
    QPainter painter(&layer);
    // Source mode writes the colour with its alpha in place of the old pixel instead of blending,
    // so the mark does not depend on what the layer held before.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect, color);
}

QString shortcutText(const QAction *action)
{
    // Portable text gives the same spelling on every platform, such as Ctrl+E, and joins several
    // shortcuts with a semicolon and a space. The order of the shortcuts is thus part of what is
    // compared.
    return QKeySequence::listToString(action->shortcuts(), QKeySequence::PortableText);
}

} // namespace

// The fixture for all menu tests. Its members are renewed for each data row, so no row sees the
// drawing, opacity or files of another.
class MainWindowMenusTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void initTestCase();
    void menuBar();
    void menuStructure_data();
    void menuStructure();
    void groupSlots_data();
    void groupSlots();
    void colorDialog_data();
    void colorDialog();
    void layerSheet_data();
    void layerSheet();
    void layerSheetOnLoadedPicture_data();
    void layerSheetOnLoadedPicture();
    void openPicture_data();
    void openPicture();
    void savePicture_data();
    void savePicture();
    void aboutBox();
    void ctrlQ_data();
    void ctrlQ();

private:
    // The window's action held in the member of that name; null for another name.
    QAction *actionNamed(const QString &member) const;

    // Owns the canvas as well: resetting this pointer deletes both, and the canvas pointer below
    // must then be renewed or cleared.
    std::unique_ptr<MainWindow> window;
    TabletCanvas *canvas = nullptr;
    // Takes one handler per expected dialog. A handler gets the dialog, returns false if it is not
    // the one it is meant for, and otherwise records what it needs and closes it with key presses.
    ModalDialogDriver driver;
    // A folder for each row, removed with its files when the pointer is reset. This is why
    // savePicture can demand an exact list of the files in it.
    std::unique_ptr<QTemporaryDir> workDir;
    // The current directory before the test, as openPicture and savePicture move into workDir.
    QString startDir;
};

void MainWindowMenusTest::initTestCase()
{
    // Ctrl+Q closes a window here; the application must not quit with it.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

// QtTest calls this before each data row, not just once per test function, and a failed check here
// keeps that row from running.
void MainWindowMenusTest::init()
{
    driver.reset();
    canvas = new TabletCanvas; // owned by the window
    window = std::make_unique<MainWindow>(canvas);
    // Wait until the window is really on screen, as the tests send key events to its dialogs and
    // grab what the canvas shows.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    workDir = std::make_unique<QTemporaryDir>();
    QVERIFY(workDir->isValid());
    startDir = QDir::currentPath();
}

void MainWindowMenusTest::cleanup()
{
    // Leave the temporary folder before it is deleted below; some platforms refuse to remove a
    // directory that is still the current one.
    QDir::setCurrent(startDir);
    // Deletes the canvas too. After ctrlQ the pointer is already null, since its scope guard reset
    // it, and this does nothing.
    window.reset();
    canvas = nullptr;
    workDir.reset();
    // Problems that the driver noted while dialogs were open are reported here, so they fail the
    // row in which they arose. It comes last because a failed check returns at once and would skip
    // the clean-up above.
    QVERIFY2(driver.problems.isEmpty(), qPrintable(driver.problems.join(QLatin1Char('\n'))));
}

QAction *MainWindowMenusTest::actionNamed(const QString &member) const
{
    // Built anew at each call, because the actions belong to the window of the current row and
    // would dangle if kept in a static table.
    const QHash<QString, QAction *> actions{
            {"newAction", window->newAction},
            {"openAction", window->openAction},
            {"recentMenu", window->recentMenu->menuAction()},
            {"saveAction", window->saveAction},
            {"saveAsAction", window->saveAsAction},
            {"exportAction", window->exportAction},
            {"quitAction", window->quitAction},
            {"undoAction", window->undoAction},
            {"redoAction", window->redoAction},
            {"copyPictureAction", window->copyPictureAction},
            {"pasteAction", window->pasteAction},
            {"colorAction", window->colorAction},
            {"brushLibraryAction", window->brushLibraryAction},
            {"thinnerAction", window->thinnerAction},
            {"thickerAction", window->thickerAction},
            {"layerOpacityAction", window->layerOpacityAction},
            {"widthByPressure", window->widthByPressure},
            {"widthByTilt", window->widthByTilt},
            {"widthFixed", window->widthFixed},
            {"alphaByPressure", window->alphaByPressure},
            {"alphaByTilt", window->alphaByTilt},
            {"alphaOff", window->alphaOff},
            {"saturationByVTilt", window->saturationByVTilt},
            {"saturationByHTilt", window->saturationByHTilt},
            {"saturationByPressure", window->saturationByPressure},
            {"saturationOff", window->saturationOff},
            {"aboutAction", window->aboutAction},
            {"aboutQtAction", window->aboutQtAction},
            {"zoomInAction", window->zoomInAction},
            {"zoomOutAction", window->zoomOutAction},
            {"fitPictureAction", window->fitPictureAction},
            {"actualPixelsAction", window->actualPixelsAction},
            {"rotateLeftAction", window->rotateLeftAction},
            {"rotateRightAction", window->rotateRightAction},
            {"resetRotationAction", window->resetRotationAction},
            {"mirrorViewAction", window->mirrorViewAction},
            {"showPanelAction", window->showPanelAction},
            {"fullScreenAction", window->fullScreenAction},
    };
    // An unknown or empty name gives null, so a misspelt member in a table shows up as a failed
    // comparison and not as a crash.
    return actions.value(member);
}

void MainWindowMenusTest::menuBar()
{
    // Compares the titles with their ampersands, so a moved or lost mnemonic fails as well as a
    // changed word.
    QStringList barTitles;
    for (const QAction *action : window->menuBar()->actions())
        barTitles << action->text();
    QCOMPARE(barTitles,
             (QStringList{"&File", "&Edit", "&View", "&Brush", "&Layers", "&Tablet", "&Help"}));
    const QList<QMenu *> barMenus{window->fileMenu,  window->editMenu,   window->viewMenu,
                                  window->brushMenu, window->layersMenu, window->tabletMenu,
                                  window->helpMenu};
    // The comparison above has already fixed the number of entries at seven, so every index here
    // is in range on both sides.
    for (int i = 0; i < barMenus.size(); ++i)
        QCOMPARE(window->menuBar()->actions().at(i)->menu(), barMenus.at(i));

    // A separator has an empty text, which is what the fourth, empty title stands for.
    QStringList tabletTitles;
    for (const QAction *action : window->tabletMenu->actions())
        tabletTitles << action->text();
    QCOMPARE(tabletTitles,
             (QStringList{"&Line Width", "&Alpha Channel", "&Color Saturation", "",
                          "&Pressure Curve...", "S&moothing...", "&Test Tablet..."}));
    // The three submenus must be the first entries, since list index and menu position are taken
    // as the same.
    const QList<QMenu *> subMenus{window->widthMenu, window->alphaMenu, window->saturationMenu};
    for (int i = 0; i < subMenus.size(); ++i)
        QCOMPARE(window->tabletMenu->actions().at(i)->menu(), subMenus.at(i));

    // Entries per menu; the table below says what each one is.
    const QList<QMenu *> menus{window->fileMenu,  window->editMenu,       window->viewMenu,
                               window->brushMenu, window->layersMenu,     window->widthMenu,
                               window->alphaMenu, window->saturationMenu, window->helpMenu};
    // The counts make the table complete: menuStructure_data has one row per position, for example
    // File 0 to 7 for the 8 here. An entry added to a menu fails here until both the count and the
    // table are extended.
    QList<int> counts;
    for (const QMenu *menu : menus)
        counts << int(menu->actions().size());
    QCOMPARE(counts, (QList<int>{8, 5, 12, 5, 1, 3, 3, 4, 2}));
}

void MainWindowMenusTest::menuStructure_data()
{
    // "<std:X>" stands for all of the platform's standard X key sequences.
    QTest::addColumn<QString>("menu");
    // The index in the menu, separators counted, so inserting an entry shifts the rows after it.
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("group");

    // Takes plain C strings so the table stays readable, and names each row after its menu and
    // position, such as "&File 3", which is the tag shown on failure.
    const auto row = [](const char *menu, int position, const char *member, const char *text,
                        const char *shortcut, bool checkable, bool checked, const char *group) {
        QTest::addRow("%s %d", menu, position)
                << QString::fromUtf8(menu) << position << QString::fromUtf8(member)
                << QString::fromUtf8(text) << QString::fromUtf8(shortcut) << checkable << checked
                << QString::fromUtf8(group);
    };
    row("&File", 0, "newAction", "&New...", "<std:New>", false, false, "");
    row("&File", 1, "openAction", "&Open...", "<std:Open>", false, false, "");
    row("&File", 2, "recentMenu", "Open &Recent", "", false, false, "");
    row("&File", 3, "saveAction", "Sa&ve", "<std:Save>", false, false, "");
    // Beside the platform's keys, the ones some platforms leave out.
    row("&File", 4, "saveAsAction", "&Save As...", "<std:SaveAs> Ctrl+Shift+S", false, false, "");
    row("&File", 5, "exportAction", "&Export Picture...", "Ctrl+E", false, false, "");
    // An empty member name marks a separator; menuStructure then looks at nothing else in the row.
    row("&File", 6, "", "", "", false, false, ""); // separator
    row("&File", 7, "quitAction", "E&xit", "<std:Quit>", false, false, "");
    // With nothing to undo or redo the texts are the prefixes alone.
    row("&Edit", 0, "undoAction", "&Undo", "<std:Undo>", false, false, "");
    // The added keys must stand in the order in which the window appends them, because the joined
    // text is compared.
    row("&Edit", 1, "redoAction", "&Redo", "<std:Redo> Ctrl+Shift+Z, Ctrl+Y", false, false, "");
    row("&Edit", 2, "", "", "", false, false, ""); // separator
    row("&Edit", 3, "copyPictureAction", "&Copy Picture", "Ctrl+Shift+C", false, false, "");
    row("&Edit", 4, "pasteAction", "&Paste", "<std:Paste>", false, false, "");
    row("&View", 0, "zoomInAction", "Zoom &In", "<std:ZoomIn>", false, false, "");
    row("&View", 1, "zoomOutAction", "Zoom &Out", "<std:ZoomOut>", false, false, "");
    row("&View", 2, "fitPictureAction", "&Fit Picture", "Ctrl+0", false, false, "");
    row("&View", 3, "actualPixelsAction", "&Actual Pixels", "Ctrl+1", false, false, "");
    row("&View", 4, "", "", "", false, false, ""); // separator
    row("&View", 5, "rotateLeftAction", "Rotate &Left", "Ctrl+[", false, false, "");
    row("&View", 6, "rotateRightAction", "Rotate &Right", "Ctrl+]", false, false, "");
    row("&View", 7, "resetRotationAction", "Rese&t Rotation", "Ctrl+\\", false, false, "");
    row("&View", 8, "mirrorViewAction", "&Mirror View", "Ctrl+M", true, false, "");
    row("&View", 9, "", "", "", false, false, ""); // separator
    // The one checkable entry outside the groups that starts checked.
    row("&View", 10, "showPanelAction", "Show &Panel", "Ctrl+Tab", true, true, "");
    row("&View", 11, "fullScreenAction", "F&ull Screen", "<std:FullScreen>", true, false, "");
    row("&Brush", 0, "colorAction", "&Brush Color...", "Ctrl+C", false, false, "");
    row("&Brush", 1, "brushLibraryAction", "Brush &Library...", "", false, false, "");
    row("&Brush", 2, "", "", "", false, false, ""); // separator
    row("&Brush", 3, "thinnerAction", "&Thinner", "[", false, false, "");
    row("&Brush", 4, "thickerAction", "T&hicker", "]", false, false, "");
    row("&Layers", 0, "layerOpacityAction", "&Layer opacity...", "", false, false, "");
    row("&Line Width", 0, "widthByPressure", "&Pressure", "", true, true, "width");
    row("&Line Width", 1, "widthByTilt", "&Tilt", "", true, false, "width");
    row("&Line Width", 2, "widthFixed", "&Fixed", "", true, false, "width");
    row("&Alpha Channel", 0, "alphaByPressure", "&Pressure", "", true, true, "alpha");
    row("&Alpha Channel", 1, "alphaByTilt", "&Tilt", "", true, false, "alpha");
    row("&Alpha Channel", 2, "alphaOff", "No Alpha Channel", "", true, false, "alpha");
    row("&Color Saturation", 0, "saturationByVTilt", "&Vertical Tilt", "", true, false,
        "saturation");
    row("&Color Saturation", 1, "saturationByHTilt", "&Horizontal Tilt", "", true, false,
        "saturation");
    row("&Color Saturation", 2, "saturationByPressure", "&Pressure", "", true, false, "saturation");
    // Each of the three groups has exactly one row with checked set, and that row has to agree
    // with the canvas's start values tested at the end of menuStructure.
    row("&Color Saturation", 3, "saturationOff", "&No Color Saturation", "", true, true,
        "saturation");
    row("&Help", 0, "aboutAction", "A&bout", "Ctrl+B", false, false, "");
    // Ctrl+Q only where the standard Quit keys leave it free.
    row("&Help", 1, "aboutQtAction", "About &Qt", "<Ctrl+Q unless Quit>", false, false, "");
}

void MainWindowMenusTest::menuStructure()
{
    QFETCH(QString, menu);
    QFETCH(int, position);
    QFETCH(QString, member);
    QFETCH(QString, text);
    QFETCH(QString, shortcut);
    QFETCH(bool, checkable);
    QFETCH(bool, checked);
    QFETCH(QString, group);

    // The Tablet menu itself is not in the list, as menuBar checks its entries; its three submenus
    // are.
    QMenu *const menus[] = {window->fileMenu,  window->editMenu,       window->viewMenu,
                            window->brushMenu, window->layersMenu,     window->widthMenu,
                            window->alphaMenu, window->saturationMenu, window->helpMenu};
    // Menus are matched by their full title with the ampersand. A row whose title fits none leaves
    // this null and fails below.
    QMenu *owner = nullptr;
    for (QMenu *candidate : menus)
        if (candidate->title() == menu)
            owner = candidate;
    QVERIFY(owner);
    // Checked before at() is called, which requires an index in range.
    QVERIFY(position < owner->actions().size());

    QAction *action = owner->actions().at(position);
    // Separators end the test here, having no member, shortcut or group to compare.
    if (member.isEmpty()) {
        QVERIFY(action->isSeparator());
        return;
    }
    // Compares pointers, so an action with the right text in the wrong member still fails.
    QCOMPARE(action, actionNamed(member));
    // A submenu's entry belongs to the submenu, which the window owns.
    QCOMPARE(action->menu() ? action->menu()->parent() : action->parent(), window.get());
    QCOMPARE(action->text(), text);

    // The keys are asked of Qt at run time, so the same table holds on platforms with different
    // standard keys.
    const auto standard = [](QKeySequence::StandardKey key) {
        return QKeySequence::listToString(QKeySequence::keyBindings(key),
                                          QKeySequence::PortableText);
    };
    // "<std:X> A, B": the standard keys, then those of A and B it lacks.
    QString expectedShortcut = shortcut;
    // Takes what follows the first "> ": "<std:Redo> Ctrl+Shift+Z, Ctrl+Y" gives the two keys
    // Ctrl+Shift+Z and Ctrl+Y. "<std:New>" has no such part and gives an empty list, and so does
    // "Ctrl+E", which has no placeholder.
    const QStringList added = shortcut.startsWith("<std:") && shortcut.contains("> ")
            ? shortcut.section("> ", 1).split(", ")
            : QStringList();
    // The split also removes the closing bracket, so it is put back: what remains is "<std:Redo>",
    // the form the branches below compare with.
    if (!added.isEmpty())
        shortcut = shortcut.section("> ", 0, 0) + ">";
    // Keeps the platform's order and appends only what is lacking. If the standard Redo keys were
    // Ctrl+Shift+Z alone, the result would be Ctrl+Shift+Z followed by Ctrl+Y, without a
    // duplicate.
    const auto standardWith = [&added](QKeySequence::StandardKey key) {
        QList<QKeySequence> keys = QKeySequence::keyBindings(key);
        for (const QString &text : added) {
            if (!keys.contains(QKeySequence(text)))
                keys.append(QKeySequence(text));
        }
        return QKeySequence::listToString(keys, QKeySequence::PortableText);
    };
    // The two cases with added keys must come before the plain ones, which would match the same
    // placeholder and lose the additions. A text that matches no branch is expected as it stands,
    // so "Ctrl+E" means itself and a misspelt placeholder fails the comparison.
    if (!added.isEmpty() && shortcut == "<std:SaveAs>")
        expectedShortcut = standardWith(QKeySequence::SaveAs);
    else if (!added.isEmpty() && shortcut == "<std:Redo>")
        expectedShortcut = standardWith(QKeySequence::Redo);
    else if (shortcut == "<std:ZoomIn>")
        expectedShortcut = standard(QKeySequence::ZoomIn);
    else if (shortcut == "<std:ZoomOut>")
        expectedShortcut = standard(QKeySequence::ZoomOut);
    else if (shortcut == "<std:FullScreen>")
        expectedShortcut = standard(QKeySequence::FullScreen);
    else if (shortcut == "<std:New>")
        expectedShortcut = standard(QKeySequence::New);
    else if (shortcut == "<std:Open>")
        expectedShortcut = standard(QKeySequence::Open);
    else if (shortcut == "<std:Save>")
        expectedShortcut = standard(QKeySequence::Save);
    else if (shortcut == "<std:SaveAs>")
        expectedShortcut = standard(QKeySequence::SaveAs);
    else if (shortcut == "<std:Undo>")
        expectedShortcut = standard(QKeySequence::Undo);
    else if (shortcut == "<std:Redo>")
        expectedShortcut = standard(QKeySequence::Redo);
    else if (shortcut == "<std:Paste>")
        expectedShortcut = standard(QKeySequence::Paste);
    else if (shortcut == "<std:Quit>")
        expectedShortcut = standard(QKeySequence::Quit);
    else if (shortcut == "<Ctrl+Q unless Quit>")
        expectedShortcut
                = QKeySequence::keyBindings(QKeySequence::Quit).contains(QKeySequence("Ctrl+Q"))
                ? QString()
                : QStringLiteral("Ctrl+Q");
    // An empty expected text means the action must have no shortcut at all.
    QCOMPARE(shortcutText(action), expectedShortcut);

    QCOMPARE(action->isCheckable(), checkable);
    QCOMPARE(action->isChecked(), checked);

    // A row without a group looks up the empty name and gets null, so the action must then belong
    // to no group.
    const QHash<QString, QActionGroup *> groups{{"width", window->widthGroup},
                                                {"alpha", window->alphaGroup},
                                                {"saturation", window->saturationGroup}};
    QActionGroup *expectedGroup = groups.value(group);
    QCOMPARE(action->actionGroup(), expectedGroup);
    if (expectedGroup) {
        QCOMPARE(expectedGroup->parent(), window.get());
        QVERIFY(expectedGroup->isExclusive());
        // Equal lists also show that no entry of the menu is outside the group and that the group
        // holds no action from elsewhere.
        QCOMPARE(expectedGroup->actions(), owner->actions()); // same entries, same order
    }

    // The checked entries tell the truth about the canvas's start values.
    QCOMPARE(canvas->widthSource, 0);
    // These are the numbers that groupSlots_data lists for the entries checked at the start: 0 for
    // pressure in width and alpha, 3 for saturation off.
    QCOMPARE(canvas->alphaSource, 0);
    QCOMPARE(canvas->saturationSource, 3);
}

// Each row names an entry, the one canvas field it may write and the number it must write there.
// The numbers follow the order of the entries in their menu.
void MainWindowMenusTest::groupSlots_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");

    QTest::newRow("alpha pressure") << "alphaByPressure"
                                    << "alphaSource" << 0;
    QTest::newRow("alpha tilt") << "alphaByTilt"
                                << "alphaSource" << 1;
    QTest::newRow("alpha off") << "alphaOff"
                               << "alphaSource" << 2;
    QTest::newRow("saturation vertical") << "saturationByVTilt"
                                         << "saturationSource" << 0;
    QTest::newRow("saturation horizontal") << "saturationByHTilt"
                                           << "saturationSource" << 1;
    QTest::newRow("saturation pressure") << "saturationByPressure"
                                         << "saturationSource" << 2;
    QTest::newRow("saturation off") << "saturationOff"
                                    << "saturationSource" << 3;
    QTest::newRow("width pressure") << "widthByPressure"
                                    << "widthSource" << 0;
    QTest::newRow("width tilt") << "widthByTilt"
                                << "widthSource" << 1;
    QTest::newRow("width fixed") << "widthFixed"
                                 << "widthSource" << 2;
}

void MainWindowMenusTest::groupSlots()
{
    QFETCH(QString, member);
    QFETCH(QString, field);
    QFETCH(int, value);

    QAction *action = actionNamed(member);
    QVERIFY(action);

    // Away from every value a slot writes, so each write shows.
    canvas->alphaSource = canvas->saturationSource = canvas->widthSource = 99;
    // For the entries checked from the start this changes no check state, but triggered is still
    // emitted. The field must be written then too; a slot tied to toggled would leave the 99.
    action->trigger();

    // Filled after the trigger, as the table holds copies of the values.
    const QHash<QString, int> fields{{"alphaSource", canvas->alphaSource},
                                     {"saturationSource", canvas->saturationSource},
                                     {"widthSource", canvas->widthSource}};
    // Only the named field may change. For "alpha tilt" this expects 1 in alphaSource and 99 in
    // the other two.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        QCOMPARE(it.value(), it.key() == field ? value : 99);
    QVERIFY(action->isChecked());
    QCOMPARE(action->actionGroup()->checkedAction(), action); // the others unchecked
}

void MainWindowMenusTest::colorDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

void MainWindowMenusTest::colorDialog()
{
    QFETCH(bool, accept);

    // An alpha other than 255 makes it visible whether cancelling keeps the whole colour.
    const QColor before(10, 20, 30, 77);
    canvas->penColor = before;
    const QColor chosen(200, 100, 50);

    // The recorded values start as the opposite of what is expected, so they cannot pass unless
    // the handler has set them.
    bool seen = false;
    QColor shownColor;
    bool showsAlpha = true;
    QWidget *parent = window.get();
    QColor accepted;
    // The handler must be queued before the trigger, because seen is checked as soon as the
    // trigger returns.
    driver.expect([&](QDialog *dialog) {
        auto *colorDialog = qobject_cast<QColorDialog *>(dialog);
        if (!colorDialog)
            return false;
        seen = true;
        shownColor = colorDialog->currentColor();
        showsAlpha = colorDialog->testOption(QColorDialog::ShowAlphaChannel);
        parent = colorDialog->parentWidget();
        if (accept) {
            colorDialog->setCurrentColor(chosen);
            // Read back after setting, since the dialog may not keep the colour exactly as given.
            // The canvas is compared with what the dialog really held.
            accepted = colorDialog->currentColor();
            QTest::keyClick(colorDialog, Qt::Key_Return);
        } else {
            QTest::keyClick(colorDialog, Qt::Key_Escape);
        }
        return true;
    });
    window->colorAction->trigger();

    QVERIFY(seen);
    // rgb() leaves the alpha out, which the dialog does not offer; only red, green and blue have
    // to be carried into it.
    QCOMPARE(shownColor.rgb(), before.rgb());
    QVERIFY(!showsAlpha);
    QCOMPARE(parent, nullptr);
    if (accept) {
        QCOMPARE(canvas->penColor.rgb(), chosen.rgb());
        QCOMPARE(canvas->penColor, accepted); // alpha included
    } else {
        QCOMPARE(canvas->penColor, before); // alpha included
    }
}

// Start opacity and shown value differ only for the hidden layer, whose stored opacity is
// negative: -255 is shown as 0, and typing 40 stores a positive 40.
void MainWindowMenusTest::layerSheet_data()
{
    QTest::addColumn<int>("startOpacity");
    QTest::addColumn<QString>("typed"); // empty: the dialog is cancelled
    QTest::addColumn<int>("shownValue");
    QTest::addColumn<int>("storedOpacity");

    QTest::newRow("128") << 255 << "128" << 255 << 128;
    QTest::newRow("0 empties the layer") << 200 << "0" << 200 << 0;
    QTest::newRow("255 opaque") << 10 << "255" << 10 << 255;
    QTest::newRow("cancel changes nothing") << 255 << "" << 255 << 255;
    QTest::newRow("hidden layer shows 0") << -255 << "40" << 0 << 40;
}

void MainWindowMenusTest::layerSheet()
{
    QFETCH(int, startOpacity);
    QFETCH(QString, typed);
    QFETCH(int, shownValue);
    QFETCH(int, storedOpacity);

    // A mark on the bottom layer, another on layer index 1, which is current.
    const QRect bottomMark(100, 100, 40, 40);
    // Sixty pixels clear of the other mark, so the centre of each shows the effect on one layer
    // only.
    const QRect layerMark(200, 100, 40, 40);
    fillRect(canvas->layers[0], bottomMark, Qt::black);
    fillRect(canvas->layers[1], layerMark, Qt::red);
    canvas->document()->setCurrentLayer(1);
    canvas->document()->setLayerOpacity(1, startOpacity);
    // Taken after the opacity is set, so that the comparison covers only what the dialog does.
    const QImage layerBefore = canvas->layers[1].copy();
    const QImage bottomBefore = canvas->layers[0].copy();

    bool seen = false;
    QString title, label;
    // No expected value is negative, so a value that was never read cannot pass.
    int shown = -1, minimum = -1, maximum = -1, step = -1;
    QWidget *parent = nullptr;
    driver.expect([&](QDialog *dialog) {
        auto *input = qobject_cast<QInputDialog *>(dialog);
        auto *spinBox = dialog->findChild<QSpinBox *>();
        // Both are needed: the input dialog supplies the limits, the spin box inside it receives
        // the keys.
        if (!input || !spinBox)
            return false;
        seen = true;
        title = input->windowTitle();
        label = input->labelText();
        shown = input->intValue();
        minimum = input->intMinimum();
        maximum = input->intMaximum();
        step = input->intStep();
        parent = input->parentWidget();
        if (typed.isEmpty()) {
            QTest::keyClick(spinBox, Qt::Key_Escape);
        } else {
            // Select the old number so that typing replaces it; otherwise 128 would be added to
            // the digits already there.
            spinBox->selectAll();
            QTest::keyClicks(spinBox, typed);
            QTest::keyClick(spinBox, Qt::Key_Return);
        }
        return true;
    });
    window->layerOpacityAction->trigger();

    QVERIFY(seen);
    QCOMPARE(title, QStringLiteral("Opacity of middle layer 0-255"));
    QCOMPARE(label, QStringLiteral("opacity:"));
    QCOMPARE(parent, window.get());
    QCOMPARE(shown, shownValue);
    QCOMPARE(minimum, 0);
    QCOMPARE(maximum, 255);
    QCOMPARE(step, 1);
    QCOMPARE(canvas->layerOpacity[1], storedOpacity);
    QCOMPARE(canvas->layers[0], bottomBefore);
    // Applying or cancelling the sheet must leave the current layer where it was; the pointer has
    // to aim at the element in the list, not at a copy.
    QCOMPARE(canvas->currentLayer, &canvas->layers[1]);

    if (typed.isEmpty()) {
        // After cancelling, the red mark is still there, pixel for pixel.
        QCOMPARE(canvas->layers[1], layerBefore);
        return;
    }

    // The whole layer is one white sheet of the chosen alpha; the mark is gone.
    const int v = storedOpacity;
    QString mismatch;
    // Comes first because isUniform accepts an image without pixels.
    QCOMPARE(canvas->layers[1].size(), layerBefore.size());
    // Alpha 0 is expected as 0, not as white with alpha 0, because premultiplied storage keeps no
    // colour for a fully transparent pixel.
    QVERIFY2(isUniform(canvas->layers[1], v == 0 ? 0u : qRgba(255, 255, 255, v), &mismatch),
             qPrintable(mismatch));

    // On screen the sheet lies over the bottom layer: the black mark shows
    // through as grey, white stays white.
    const QImage shownImage = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // White of alpha v over black gives 255 * v / 255 = v in each channel: 128 gives mid grey, 0
    // leaves the mark black, 255 hides it. The mark is looked up at its layer position, so this
    // relies on the view showing the layer unscaled and unmoved.
    const QRgb overBlack = shownImage.pixel(bottomMark.center());
    QCOMPARE(qRed(overBlack), v);
    QCOMPARE(qGreen(overBlack), v);
    QCOMPARE(qBlue(overBlack), v);
    // The red mark was at this place. White shows that the sheet replaced it, since a sheet merely
    // blended over it would leave a red tint.
    QCOMPARE(shownImage.pixel(layerMark.center()), qRgb(255, 255, 255));
}

void MainWindowMenusTest::layerSheetOnLoadedPicture_data()
{
    QTest::addColumn<bool>("withoutAlpha");
    QTest::newRow("loaded picture") << false;
    QTest::newRow("layer without alpha channel") << true;
}

void MainWindowMenusTest::layerSheetOnLoadedPicture()
{
    QFETCH(bool, withoutAlpha);

    // Layer index 2 holds a picture smaller than the canvas.
    canvas->document()->setCurrentLayer(2);
    // A layer in a format without alpha cannot hold the sheet as it is: read back, it would give
    // alpha 255 instead of 77. The row thus demands that the layer gets an alpha channel.
    if (withoutAlpha) {
        QImage opaque(37, 23, QImage::Format_RGB32);
        opaque.fill(Qt::blue);
        canvas->layers[2] = opaque;
    } else {
        const QString file = workDir->filePath(QStringLiteral("small.png"));
        QImage picture(37, 23, QImage::Format_ARGB32);
        // Half-transparent blue, so blending the sheet over the picture instead of replacing it
        // would leave blue behind.
        picture.fill(QColor(0, 0, 255, 90));
        QVERIFY(picture.save(file));
        QVERIFY(canvas->loadImage(file));
    }
    // Confirms that loading keeps the picture's own size, on which the rest of the test depends.
    QCOMPARE(canvas->layers[2].size(), QSize(37, 23));

    bool seen = false;
    driver.expect([&](QDialog *dialog) {
        auto *spinBox = dialog->findChild<QSpinBox *>();
        if (!qobject_cast<QInputDialog *>(dialog) || !spinBox)
            return false;
        seen = true;
        spinBox->selectAll();
        QTest::keyClicks(spinBox, QStringLiteral("77"));
        QTest::keyClick(spinBox, Qt::Key_Return);
        return true;
    });
    window->layerOpacityAction->trigger();

    QVERIFY(seen);
    QCOMPARE(canvas->layerOpacity[2], 77);
    // The sheet fills the layer as it is and does not enlarge it to the canvas.
    QCOMPARE(canvas->layers[2].size(), QSize(37, 23));
    QString mismatch;
    QVERIFY2(isUniform(canvas->layers[2], qRgba(255, 255, 255, 77), &mismatch),
             qPrintable(mismatch));
}

void MainWindowMenusTest::openPicture_data()
{
    QTest::addColumn<QString>("file"); // empty: the dialog is cancelled
    QTest::addColumn<bool>("loads");
    QTest::addColumn<bool>("errorBox");

    QTest::newRow("a picture") << "picture.png" << true << false;
    // The name ends like a picture but the content is text, so the failure comes from reading the
    // file and not from its suffix.
    QTest::newRow("not a picture") << "notes.png" << false << true;
    QTest::newRow("cancelled") << "" << false << false;
}

void MainWindowMenusTest::openPicture()
{
    QFETCH(QString, file);
    QFETCH(bool, loads);
    QFETCH(bool, errorBox);

    QImage picture(31, 17, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30, 128));
    QVERIFY(picture.save(workDir->filePath(QStringLiteral("picture.png"))));
    QFile notes(workDir->filePath(QStringLiteral("notes.png")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture\n");
    notes.close();
    // The dialog is expected to start in the current directory, which is compared with
    // shownDirectory below.
    QVERIFY(QDir::setCurrent(workDir->path()));

    // Something to lose: without a mark, a failed load that wiped the layer could pass unnoticed.
    fillRect(canvas->layers[0], QRect(5, 5, 10, 10), Qt::black);
    const QImage before = canvas->layers[0].copy();

    bool seen = false;
    QString shownDirectory;
    driver.expect([&](QDialog *dialog) {
        if (dialog->windowTitle() != QStringLiteral("Open Picture")
            || dialog->parentWidget() != window.get())
            return false;
        seen = true;
        if (file.isEmpty())
            return pressEscape(dialog);
        return typeFileName(dialog, workDir->filePath(file), &shownDirectory);
    });
    // Filled by the second handler. It is queued after the file dialog's because the message box
    // appears only once a file has been chosen.
    BoxSeen box;
    if (errorBox)
        driver.expect([&](QDialog *dialog) { return readAndConfirm(dialog, &box); });
    window->openAction->trigger();

    QVERIFY(seen);
    QVERIFY(driver.allHandled());
    if (!file.isEmpty())
        QCOMPARE(shownDirectory, QDir(workDir->path()).absolutePath());
    // Images of different formats never compare equal, so the source is brought to the layer's
    // format first. That also applies the same rounding of the half-transparent colour to both
    // sides.
    if (loads)
        QCOMPARE(canvas->layers[0], picture.convertToFormat(canvas->layers[0].format()));
    else
        QCOMPARE(canvas->layers[0], before);
    if (errorBox) {
        QCOMPARE(box.parent, window.get());
        QCOMPARE(box.title, QStringLiteral("Error Opening Picture"));
        QCOMPARE(box.text, QStringLiteral("Could not open picture"));
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.buttonCount, 1);
    }
}

void MainWindowMenusTest::savePicture_data()
{
    // Null and empty differ here: QString() is null, while "" becomes an empty string that is not
    // null.
    QTest::addColumn<QString>("file"); // null: the proposed name; empty: cancelled
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("errorBox");
    // Decides how the blank part of the saved file is judged; it is not used in rows that write no
    // file.
    QTest::addColumn<QRgb>("undrawn"); // where the layer is transparent
    QTest::addColumn<QString>("reason");

    const QRgb transparent = 0;
    const QRgb white = 0xffffffff;
    QTest::newRow("proposed name") << QString() << "untitled.png" << false << transparent << "";
    QTest::newRow("no suffix: PNG, with the suffix added")
            << "layer"
            << "layer.png" << false << transparent << "";
    QTest::newRow("bmp by suffix, over white") << "layer.bmp"
                                               << "layer.bmp" << false << white << "";
    QTest::newRow("jpg by suffix, over white") << "layer.jpg"
                                               << "layer.jpg" << false << white << "";
    // The reason is only a fragment to be found in the box's longer text, so the rest of the
    // wording may change.
    QTest::newRow("unknown format") << "layer.nosuchformat"
                                    << "" << true << transparent << "format \"nosuchformat\"";
    // The folder is never created, so the save has to fail with a message and not make the folder
    // itself.
    QTest::newRow("missing folder") << "gone/layer.png"
                                    << "" << true << transparent << "does not exist";
    QTest::newRow("cancelled") << ""
                               << "" << false << transparent << "";
}

void MainWindowMenusTest::savePicture()
{
    QFETCH(QString, file);
    QFETCH(QString, written);
    QFETCH(bool, errorBox);
    QFETCH(QRgb, undrawn);
    QFETCH(QString, reason);

    QVERIFY(QDir::setCurrent(workDir->path()));
    // Only layer index 2, which is current, has been drawn on.
    canvas->document()->setCurrentLayer(2);
    // Covers x 3 to 22 and y 4 to 13. Below, pixel (10, 8) is sampled inside it and (40, 40)
    // outside.
    fillRect(canvas->layers[2], QRect(3, 4, 20, 10), QColor(255, 0, 0));

    bool seen = false;
    QString shownDirectory, shownName;
    driver.expect([&](QDialog *dialog) {
        if (dialog->windowTitle() != QStringLiteral("Save Picture")
            || dialog->parentWidget() != window.get())
            return false;
        seen = true;
        // The null test is needed because a null string is empty too; without it the row for the
        // proposed name would cancel the dialog.
        if (!file.isNull() && file.isEmpty())
            return pressEscape(dialog);
        return typeFileName(dialog, file, &shownDirectory, &shownName);
    });
    BoxSeen box;
    if (errorBox)
        driver.expect([&](QDialog *dialog) { return readAndConfirm(dialog, &box); });
    window->saveAsAction->trigger();

    QVERIFY(seen);
    QVERIFY(driver.allHandled());
    // Only this row accepts the dialog's own proposal, so directory and name are checked here
    // alone.
    if (file.isNull()) {
        QCOMPARE(shownDirectory, QDir(workDir->path()).absolutePath());
        QCOMPARE(shownName, QStringLiteral("untitled.png"));
    }
    const QStringList files = QDir(workDir->path()).entryList(QDir::Files);
    if (written.isEmpty()) {
        // A failed or cancelled save must leave nothing behind, not even an empty file.
        QCOMPARE(files, QStringList());
    } else {
        // Exactly one file under exactly this name: "layer" must have become "layer.png", with no
        // second file lacking the suffix.
        QCOMPARE(files, QStringList{written});
        const QImage saved(workDir->filePath(written));
        // The whole layer is saved, not just the part that was drawn on.
        QCOMPARE(saved.size(), canvas->layers[2].size());
        // The current layer alone: red where drawn, transparent elsewhere,
        // never the white bottom; in a format without alpha, over white.
        const QImage argb = saved.convertToFormat(QImage::Format_ARGB32);
        const QRgb drawn = argb.pixel(10, 8); // JPEG comes close
        // JPEG is lossy, so pure red is accepted within a margin, and the same limits serve the
        // exact formats.
        QVERIFY2(qRed(drawn) > 240 && qGreen(drawn) < 16 && qBlue(drawn) < 16,
                 qPrintable(QString::number(drawn, 16)));
        const QRgb blank = argb.pixel(40, 40);
        // In a format that keeps alpha only the transparency counts. Otherwise the pixel must be
        // opaque and its darkest channel at least 250, which again leaves room for JPEG.
        if (qAlpha(undrawn) == 0)
            QCOMPARE(qAlpha(blank), 0);
        else
            QVERIFY2(qAlpha(blank) == 255
                             && qMin(qMin(qRed(blank), qGreen(blank)), qBlue(blank)) >= 250,
                     qPrintable(QString::number(blank, 16)));
    }
    // The typed name is relative, but the box has to show the full path in the platform's
    // notation. That path lies in workDir because it is the current directory.
    if (errorBox) {
        QCOMPARE(box.parent, window.get());
        QCOMPARE(box.title, QStringLiteral("Error Saving Picture"));
        QCOMPARE(box.text, QStringLiteral("Could not save the image"));
        // The file and the reason, below the design's text.
        QVERIFY2(box.informativeText.contains(QDir::toNativeSeparators(workDir->filePath(file)))
                         && box.informativeText.contains(reason),
                 qPrintable(box.informativeText));
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.buttonCount, 1);
    }
}

void MainWindowMenusTest::aboutBox()
{
    BoxSeen box;
    driver.expect([&](QDialog *dialog) { return readAndConfirm(dialog, &box); });
    window->aboutAction->trigger();

    QVERIFY(box.seen);
    QCOMPARE(box.title, QStringLiteral("About Nibsora"));
    QCOMPARE(box.parent, window.get());
    // Only the presence of a text is required, so its wording can change freely.
    QVERIFY(!box.text.isEmpty());
}

void MainWindowMenusTest::ctrlQ_data()
{
    // The scheme travels as an int because QtTest columns need a type known to the meta-object
    // system, and -1 lies outside the enum's values.
    QTest::addColumn<int>("scheme"); // -1: this platform's own theme
    QTest::newRow("this platform") << -1;
    // The scheme of X11, Wayland and the embedded platforms, where Quit is Ctrl+Q.
    QTest::newRow("X11 keyboard scheme") << int(QPlatformTheme::X11KeyboardScheme);
}

// Builds its own window, because the shortcuts are fixed when the window is made and the one from
// init was built under the platform's own theme.
void MainWindowMenusTest::ctrlQ()
{
    QFETCH(int, scheme);

    QPlatformTheme *const platformTheme = QGuiApplicationPrivate::platform_theme;
    // Declared before the scope guard and therefore destroyed after it, so the theme still exists
    // while the guard deletes the window and puts the old pointer back.
    std::unique_ptr<KeyboardSchemeTheme> theme;
    if (scheme >= 0) {
        theme = std::make_unique<KeyboardSchemeTheme>(platformTheme,
                                                      QPlatformTheme::KeyboardSchemes(scheme));
        // This pointer is global to the application and takes no ownership; from here on all
        // lookups of standard keys go to the replacement.
        QGuiApplicationPrivate::platform_theme = theme.get();
    }
    // A failed check returns from the function early, so the restoring must not depend on reaching
    // the end. Otherwise later tests would use a destroyed theme.
    const auto restoreTheme = qScopeGuard([&] {
        window.reset(); // built under the replaced theme: gone before it
        QGuiApplicationPrivate::platform_theme = platformTheme;
    });

    // A window built under the theme in force.
    window.reset();
    // The reset above deleted the old canvas with its window, so the member must point to a new
    // one before the next window takes it over.
    canvas = new TabletCanvas;
    window = std::make_unique<MainWindow>(canvas);
    // Shortcuts reach only the active window, so being exposed is not enough for the key press
    // below.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    // Asked after the theme is in place; the rest of the test follows this answer, not the name of
    // the row.
    const bool ctrlQQuits
            = QKeySequence::keyBindings(QKeySequence::Quit).contains(QKeySequence("Ctrl+Q"));
    // Guards the replacement itself: if the scheme did not take effect, the row would silently
    // test the platform's own keys again.
    if (scheme == QPlatformTheme::X11KeyboardScheme)
        QVERIFY(ctrlQQuits);

    BoxSeen box;
    // Queued only when a box is due, as a handler waiting for a dialog that never comes would be
    // left over.
    if (!ctrlQQuits)
        driver.expect([&](QDialog *dialog) { return readAndConfirm(dialog, &box); });
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);

    if (ctrlQQuits) {
        // Quit alone holds the key, so it is not ambiguous: the window closes.
        QVERIFY(window->aboutQtAction->shortcuts().isEmpty());
        // Both sides are checked, since two actions sharing a key in one window would make it
        // ambiguous and neither would be triggered.
        QVERIFY(window->quitAction->shortcuts().contains(QKeySequence("Ctrl+Q")));
        // Waits up to three seconds while events are processed, so the closing need not have
        // finished when the key press returns. The application goes on because initTestCase turned
        // off quitting with the last window.
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 3000);
    } else {
        // Without a standard Quit key, Ctrl+Q opens the About Qt box.
        QVERIFY(box.seen);
        // The title tells this box from the program's own about box, and the window must have
        // stayed open behind it.
        QCOMPARE(box.title, QStringLiteral("About Qt"));
        QVERIFY(window->isVisible());
    }
}

// Creates the application object before the tests run. The moc output is included after it because
// the test class, with its Q_OBJECT macro, is declared in this source file and not in a header.
QTEST_MAIN(MainWindowMenusTest)
#include "tst_mainwindowmenus.moc"
