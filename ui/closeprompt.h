#ifndef CLOSEPROMPT_H
#define CLOSEPROMPT_H

#include <QMessageBox>
#include <QObject>

#include <functional>

class QSessionManager;
class PictureDocument;

// Asks before unsaved work is closed: "Save changes to the picture before
// closing?" with Save, Discard and Cancel, wherever the window closes (Exit,
// Ctrl+Q, the close button) and when the desktop session ends. Save runs the
// File menu's Save; a save that fails or is cancelled keeps the window open.
class ClosePrompt : public QObject
{
    Q_OBJECT

public:
    // save runs File > Save and tells whether the picture was written.
    ClosePrompt(QWidget *window, PictureDocument *document, std::function<bool()> save);

    // Asks where there is unsaved work, unless the user already answered for
    // the picture as it is; true where closing may go on.
    bool mayClose();
    // Whether the program ended with nothing left to lose: closed with
    // nothing unsaved, saved, or discarded on the user's word.
    bool endedCleanly() const { return cleanEnd; }

    // The question itself, with Save as its default button: the close
    // prompt's, or another one with the same answers.
    static QMessageBox::StandardButton ask(QWidget *parent);
    static QMessageBox::StandardButton ask(QWidget *parent, const QString &question);
    // The picture's unsaved changes are left to the recovery journal, as at
    // the end of a desktop session that may not ask: nothing unsaved is a
    // clean end, anything unsaved stays for the next start.
    void endWithoutAsking();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void commitData(QSessionManager &manager);

    QWidget *window;
    PictureDocument *document;
    std::function<bool()> save;
    bool cleanEnd = false;
};

#endif // CLOSEPROMPT_H
