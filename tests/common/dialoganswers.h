#ifndef DIALOGANSWERS_H
#define DIALOGANSWERS_H

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

// Answers to the dialogs of the File menu, for a ModalDialogDriver's handlers.

// Fills the file name field of a file dialog and presses Return, as a user would.
inline bool typeFileName(QDialog *dialog, const QString &name, QString *shownDirectory = nullptr,
                         QString *shownName = nullptr)
{
    auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!fileDialog || !edit)
        return false;
    if (shownDirectory)
        *shownDirectory = fileDialog->directory().absolutePath();
    if (shownName)
        *shownName = edit->text();
    if (!name.isNull())
        edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
    return true;
}

inline bool pressEscape(QDialog *dialog)
{
    QTest::keyClick(dialog, Qt::Key_Escape);
    return true;
}

// What an information box showed before its OK button was clicked.
struct BoxSeen
{
    bool seen = false;
    QWidget *parent = nullptr;
    QString title;
    QString text;
    QString informativeText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    int buttonCount = 0;
};

inline bool readAndConfirm(QDialog *dialog, BoxSeen *box)
{
    auto *messageBox = qobject_cast<QMessageBox *>(dialog);
    if (!messageBox)
        return false;
    box->seen = true;
    box->parent = messageBox->parentWidget();
    box->title = messageBox->windowTitle();
    box->text = messageBox->text();
    box->informativeText = messageBox->informativeText();
    box->icon = messageBox->icon();
    box->buttons = messageBox->standardButtons();
    box->buttonCount = int(messageBox->buttons().size());
    if (QAbstractButton *ok = messageBox->button(QMessageBox::Ok))
        ok->click();
    else
        messageBox->reject();
    return true;
}

#endif // DIALOGANSWERS_H
