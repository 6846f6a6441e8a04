/*
 * Shows the brushes of a collection as a tree, one row per group with its brushes below, and lets
 * the user pick one. Each brush row carries its full name as user data, which chosenBrush() reads
 * from the current row; group rows carry none, so an empty name means that no brush is picked. The
 * OK button and the double click both depend on that test.
 */
#include "ui/brushlibrarydialog.h"

#include "brush/brushcollection.h"

#include <QDialogButtonBox>
#include <QHash>
#include <QPixmap>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

BrushLibraryDialog::BrushLibraryDialog(const BrushCollection &collection, const QString &current,
                                       QWidget *parent)
    : QDialog(parent), model(new QStandardItemModel(this))
{
    setWindowTitle(tr("Brush Library"));
    auto *tree = new QTreeView(this);
    tree->setHeaderHidden(true);
    tree->setIconSize(QSize(48, 48));
    tree->setUniformRowHeights(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setModel(model);
    brushView = tree;

    QHash<QString, QStandardItem *> groups;
    QStandardItem *currentItem = nullptr;
    for (const BrushCollection::Brush &brush : collection.brushes) {
        // A reference into the hash: a group seen for the first time yields a null pointer, and
        // the assignment below stores the new row there. Brushes of one group therefore share a
        // row even when they are not adjacent in the collection.
        QStandardItem *&group = groups[brush.group];
        if (!group) {
            group = new QStandardItem(brush.group);
            group->setSelectable(false);
            model->appendRow(group);
        }
        // Only the part after the last slash is shown: "a/b/c" appears as "c", and a name without
        // a slash appears whole.
        auto *item = new QStandardItem(QIcon(QPixmap::fromImage(brush.icon)),
                                       brush.name.section(QLatin1Char('/'), -1));
        item->setData(brush.name, Qt::UserRole);
        item->setToolTip(brush.name);
        group->appendRow(item);
        if (brush.name == current)
            currentItem = item;
    }
    tree->expandAll();

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // setModel() gives the view a new selection model, so this connection has to come after it.
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &BrushLibraryDialog::selectionChanged);
    // A group row cannot be selected but can still become current, so a double click on it must
    // not accept the dialog.
    connect(tree, &QAbstractItemView::doubleClicked, this, [this] {
        if (!chosenBrush().isEmpty())
            accept();
    });
    if (currentItem) {
        tree->setCurrentIndex(currentItem->index());
        tree->scrollTo(currentItem->index());
    }
    // Without a preselected brush no change has been signalled yet, so the OK button gets its
    // first state here.
    selectionChanged();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tree);
    layout->addWidget(buttons);
    resize(360, 520);
}

QString BrushLibraryDialog::chosenBrush() const
{
    return brushView->currentIndex().data(Qt::UserRole).toString();
}

void BrushLibraryDialog::selectionChanged()
{
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!chosenBrush().isEmpty());
}
