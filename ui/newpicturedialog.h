#ifndef NEWPICTUREDIALOG_H
#define NEWPICTUREDIALOG_H

#include <QDialog>
#include <QSize>

class MemoryBudget;
class QSpinBox;

// File > New's question: the new picture's width and height in layer pixels,
// each from 1 to the most pixels a side the memory budget allows a picture.
class NewPictureDialog : public QDialog
{
    Q_OBJECT

public:
    NewPictureDialog(const QSize &start, int maxSide, QWidget *parent = nullptr);

    QSize pictureSize() const;
    // The most pixels a side of a picture one pixel across the other way,
    // within the budget's limit and the layers' own limit.
    static int maxSideWithin(const MemoryBudget &budget);
    // Asks, starting at start; false where the dialog was cancelled.
    static bool ask(QWidget *parent, const QSize &start, const MemoryBudget &budget, QSize *size);

private:
    QSpinBox *widthBox = nullptr;  // a child
    QSpinBox *heightBox = nullptr; // a child
};

#endif // NEWPICTUREDIALOG_H
