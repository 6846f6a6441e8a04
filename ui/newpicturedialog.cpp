/*
 * Asks for a new picture's width and height in a modal dialog. The memory budget is first turned
 * into a largest side, which caps both boxes, and they are read back once the dialog is accepted.
 */
#include "ui/newpicturedialog.h"

#include "raster/layergrowth.h"
#include "raster/memorybudget.h"
#include "raster/rasterconstants.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

NewPictureDialog::NewPictureDialog(const QSize &start, int maxSide, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("New Picture"));
    auto *form = new QFormLayout(this);
    widthBox = new QSpinBox(this);
    widthBox->setObjectName(QStringLiteral("width"));
    heightBox = new QSpinBox(this);
    heightBox->setObjectName(QStringLiteral("height"));
    for (QSpinBox *box : {widthBox, heightBox}) {
        box->setRange(1, qMax(1, maxSide));
        box->setSuffix(tr(" px"));
    }
    // Set after the ranges, as a spin box clamps its value: under the default maximum of 99, 800
    // would become 99.
    widthBox->setValue(start.width());
    heightBox->setValue(start.height());
    form->addRow(tr("&Width:"), widthBox);
    form->addRow(tr("&Height:"), heightBox);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

QSize NewPictureDialog::pictureSize() const
{
    return QSize(widthBox->value(), heightBox->value());
}

int NewPictureDialog::maxSideWithin(const MemoryBudget &budget)
{
    // The largest side that fits, by bisection.
    const auto fits = [&budget](int side) {
        const QSize size(side, 1);
        return LayerGrowth::pictureBytes(QList<QSize>(Raster::StartLayerCount, size))
                <= budget.limit();
    };
    int low = 1;
    int high = Raster::MaxSide;
    if (fits(high))
        return high;
    // Here high does not fit and low is taken to. From 1 and 9, with 6 the largest that fits, the
    // middles 5, 7 and 6 leave low at 6. Side 1 is never tried, so it is also the answer when
    // nothing fits.
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        (fits(middle) ? low : high) = middle;
    }
    return low;
}

// Cancelling returns false and leaves *size as it was.
bool NewPictureDialog::ask(QWidget *parent, const QSize &start, const MemoryBudget &budget,
                           QSize *size)
{
    NewPictureDialog dialog(start, maxSideWithin(budget), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *size = dialog.pictureSize();
    return true;
}
