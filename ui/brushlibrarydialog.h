#ifndef BRUSHLIBRARYDIALOG_H
#define BRUSHLIBRARYDIALOG_H

#include <QDialog>
#include <QString>

class BrushCollection;
class QAbstractItemView;
class QDialogButtonBox;
class QStandardItemModel;

// Brush > Brush Library...: the brushes of a collection by group, each with
// its preview icon and name, to choose one from. The view's model gives
// each brush's name in the collection (classic/pen) as Qt::UserRole; the
// groups have none.
class BrushLibraryDialog : public QDialog
{
    Q_OBJECT

public:
    // current is selected where the collection has it.
    BrushLibraryDialog(const BrushCollection &collection, const QString &current,
                       QWidget *parent = nullptr);

    QAbstractItemView *view() const { return brushView; }
    // The selected brush's name; empty where a group or nothing is selected.
    QString chosenBrush() const;

private:
    void selectionChanged();

    QStandardItemModel *model;
    QAbstractItemView *brushView;
    QDialogButtonBox *buttons;
};

#endif // BRUSHLIBRARYDIALOG_H
