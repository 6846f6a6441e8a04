// The tool panel and the menus for those who do not see them as painted or
// do not use a pointer: every panel button has an accessible name and
// description, the "V" buttons' text reads on their fixed faces in any
// palette, Tab reaches every button, and no two entries of a menu share a
// mnemonic, in English or German.

#include "app/translationloader.h"
#include "canvas/tabletcanvas.h"
#include "pen/pressurecurve.h"
#include "ui/mainwindow.h"
#include "ui/newpicturedialog.h"
#include "ui/pressurecurvedialog.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTranslator>

#include <memory>

namespace {

QList<QPushButton *> panelButtons(const MainWindow &window)
{
    QList<QPushButton *> buttons;
    for (int i = 0; i < 5; ++i)
        buttons << window.layerButtons[i] << window.visibilityButtons[i]
                << window.widthPresetButtons[i] << window.opacityPresetButtons[i];
    buttons << window.brushButton << window.pencilButton << window.eraserButton
            << window.widthSetButton << window.opacitySetButton << window.zoomButton
            << window.panButton;
    return buttons;
}

QString accessibleText(QWidget *widget, QAccessible::Text kind)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(widget);
    return interface ? interface->text(kind) : QString();
}

// WCAG's relative luminance and contrast ratio.
double luminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb))
            + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::ButtonText, QColor(0xf4, 0xf4, 0xf4));
    return dark;
}

} // namespace

class TestPanelAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyButtonIsNamedAndDescribed();
    void visibilityDescriptionSaysTheState();
    void visibilityTextContrastsWithItsFace_data();
    void visibilityTextContrastsWithItsFace();
    void tabReachesEveryButton();
    void menuMnemonicsAreUnique_data();
    void menuMnemonicsAreUnique();
    void dialogMnemonicsAreUnique_data() { menuMnemonicsAreUnique_data(); }
    void dialogMnemonicsAreUnique();

private:
    void makeWindow();

    std::unique_ptr<MainWindow> window;
    QPalette originalPalette;
};

void TestPanelAccessibility::init()
{
    originalPalette = QApplication::palette();
}

void TestPanelAccessibility::cleanup()
{
    window.reset();
    QApplication::setPalette(originalPalette);
    for (QTranslator *translator : qApp->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

void TestPanelAccessibility::makeWindow()
{
    window = std::make_unique<MainWindow>(new TabletCanvas);
    window->resize(1280, 1024);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

// Read through the accessibility interface, as a screen reader reads them:
// no two buttons share a name, whatever their captions share ("V", "Set...").
void TestPanelAccessibility::everyButtonIsNamedAndDescribed()
{
    makeWindow();
    const QList<QPushButton *> buttons = panelButtons(*window);
    QCOMPARE(buttons.size(), 27);
    QSet<QString> names;
    for (QPushButton *button : buttons) {
        const QString name = accessibleText(button, QAccessible::Name);
        const QString description = accessibleText(button, QAccessible::Description);
        QVERIFY2(!name.isEmpty(), qPrintable(button->text()));
        QVERIFY2(!description.isEmpty(), qPrintable(name));
        names.insert(name);
    }
    QCOMPARE(names.size(), buttons.size());
    QCOMPARE(accessibleText(window->layerButtons[0], QAccessible::Name), QString("Layer 1"));
    QCOMPARE(accessibleText(window->visibilityButtons[2], QAccessible::Name),
             QString("Show or hide layer 3"));
    QCOMPARE(accessibleText(window->widthPresetButtons[0], QAccessible::Name),
             QString("Width preset 1"));
    QCOMPARE(accessibleText(window->eraserButton, QAccessible::Name), QString("Eraser"));
}

// The face's colour is all a sighted user has; the description says it.
void TestPanelAccessibility::visibilityDescriptionSaysTheState()
{
    makeWindow();
    QPushButton *button = window->visibilityButtons[1];
    QCOMPARE(accessibleText(button, QAccessible::Description), QString("Layer 2 is shown"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(accessibleText(button, QAccessible::Description), QString("Layer 2 is hidden"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(accessibleText(button, QAccessible::Description), QString("Layer 2 is shown"));
}

void TestPanelAccessibility::visibilityTextContrastsWithItsFace_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("light palette, shown") << false << false;
    QTest::newRow("light palette, hidden") << false << true;
    QTest::newRow("dark palette, shown") << true << false;
    QTest::newRow("dark palette, hidden") << true << true;
}

// The button as painted: in its middle, where the "V" is, its face is the
// colour most pixels have and its text the one farthest from it.
void TestPanelAccessibility::visibilityTextContrastsWithItsFace()
{
    QFETCH(bool, dark);
    QFETCH(bool, hidden);
    if (dark)
        QApplication::setPalette(darkPalette());
    makeWindow();
    QPushButton *button = window->visibilityButtons[0];
    if (hidden)
        QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(button->styleSheet(),
             hidden ? QString("background-color: grey;") : QString("background-color: white;"));

    const QImage face = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect middle(face.width() / 4, face.height() / 4, face.width() / 2, face.height() / 2);
    QHash<QRgb, int> counts;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x)
            ++counts[face.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    // The face as the style sheet has it, white or grey, whatever the palette.
    if (hidden)
        QVERIFY2(luminance(background) < 0.6, qPrintable(QColor(background).name()));
    else
        QVERIFY2(luminance(background) > 0.8, qPrintable(QColor(background).name()));
    double best = 1;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x)
            best = std::max(best, contrast(face.pixel(x, y), background));
    // WCAG's level AA for text.
    QVERIFY2(best >= 4.5, qPrintable(QString::number(best)));
}

// The canvas keeps the keyboard after a click, but Tab walks the panel: to
// every button outside a group, and to the checked one of each exclusive
// group (layers, tools, widths, opacities), whose others the arrow keys
// reach, as in any group of radio buttons.
void TestPanelAccessibility::tabReachesEveryButton()
{
    makeWindow();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->canvas->setFocus();
    QSet<QWidget *> reached;
    QList<QWidget *> byTab;
    for (int i = 0; i < 60; ++i) {
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClick(focused, Qt::Key_Tab);
        if (!reached.contains(QApplication::focusWidget()))
            byTab << QApplication::focusWidget();
        reached.insert(QApplication::focusWidget());
    }
    for (QWidget *start : byTab) {
        start->setFocus();
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Right}) {
            for (int i = 0; i < 5; ++i) {
                QTest::keyClick(QApplication::focusWidget(), key);
                reached.insert(QApplication::focusWidget());
            }
            start->setFocus();
        }
    }
    for (QPushButton *button : panelButtons(*window))
        QVERIFY2(reached.contains(button), qPrintable(button->accessibleName()));
}

void TestPanelAccessibility::menuMnemonicsAreUnique_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
}

// Alt and a letter open a menu and pick an entry; two entries with one
// letter take turns instead.
void TestPanelAccessibility::menuMnemonicsAreUnique()
{
    QFETCH(QLocale, locale);
    TranslationLoader::install(qApp, locale);
    makeWindow();
    QList<QWidget *> menus{window->menuBar()};
    while (!menus.isEmpty()) {
        QWidget *menu = menus.takeFirst();
        QHash<QKeySequence, QString> taken;
        for (QAction *action : menu->actions()) {
            if (action->menu())
                menus << action->menu();
            const QKeySequence key = QKeySequence::mnemonic(action->text());
            if (key.isEmpty())
                continue;
            QVERIFY2(!taken.contains(key),
                     qPrintable(taken.value(key) + QLatin1String(" / ") + action->text()));
            taken.insert(key, action->text());
        }
    }
}

// In Nibora's own dialogs, each label's letter takes the keyboard to its
// field, and no letter is taken twice (the buttons' included).
void TestPanelAccessibility::dialogMnemonicsAreUnique()
{
    QFETCH(QLocale, locale);
    TranslationLoader::install(qApp, locale);
    PressureCurveDialog curve{PressureCurve()};
    NewPictureDialog newPicture(QSize(800, 600), 4096);
    for (QDialog *dialog : {static_cast<QDialog *>(&curve), static_cast<QDialog *>(&newPicture)}) {
        QHash<QKeySequence, QString> taken;
        const auto take = [&taken](const QString &text) {
            const QKeySequence key = QKeySequence::mnemonic(text);
            if (key.isEmpty())
                return true;
            if (taken.contains(key))
                return false;
            taken.insert(key, text);
            return true;
        };
        for (const QLabel *label : dialog->findChildren<QLabel *>()) {
            if (QKeySequence::mnemonic(label->text()).isEmpty())
                continue;
            QVERIFY2(label->buddy(), qPrintable(label->text()));
            QVERIFY2(take(label->text()), qPrintable(label->text()));
        }
        for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            QVERIFY2(take(button->text()), qPrintable(button->text()));
    }
}

QTEST_MAIN(TestPanelAccessibility)

#include "tst_panelaccessibility.moc"
