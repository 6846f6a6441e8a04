/*
 * Keeps a layered picture, its opacity entries, current layer and file name in step with an undo
 * history and a memory budget. Edits that make a step put a new image or list in place and hand
 * the replaced one to the history; strokes write through the current-layer pointer instead. That
 * pointer aims into the layer list, so operations that replace or may detach the list call
 * repoint() before reporting layer changes. The saved state is derived from the undo stack's clean
 * mark and a flag for changes no step holds.
 */
#include "document/picturedocument.h"

#include "history/canvashistory.h"
#include "raster/layergrowth.h"
#include "raster/memorybudget.h"

#include <QCoreApplication>
#include <QPainter>
#include <QUndoStack>

#include <utility>

// The history is constructed from the layer and opacity fields, so they must stay declared before
// it in the class.
PictureDocument::PictureDocument(QObject *parent)
    : QObject(parent),
      budget(new MemoryBudget(this)),
      canvasHistory(new CanvasHistory(layerImages, opacities, this))
{
    budget->addHolder(
            [this] { return LayerGrowth::pictureBytes(LayerGrowth::sizesOf(layerImages)); });
    budget->addHolder([this] { return canvasHistory->byteCount(); });
    canvasHistory->setMemoryBudget(budget);
    connect(canvasHistory, &CanvasHistory::layersRestored, this, &PictureDocument::restored);
    QUndoStack *stack = canvasHistory->undoStack();
    // The saved state is settled before changed() goes out, so a listener that asks isSaved() gets
    // the new answer.
    connect(stack, &QUndoStack::indexChanged, this, [this] {
        updateSaved();
        emit changed();
    });
    connect(stack, &QUndoStack::cleanChanged, this, &PictureDocument::updateSaved);
    // The layer list is empty until this call, which gives currentImage its first entry to point
    // at.
    newPicture(QSize(1, 1), true);
}

PictureDocument::~PictureDocument() = default;

QUndoStack *PictureDocument::undoStack() const
{
    return canvasHistory->undoStack();
}

QSize PictureDocument::size() const
{
    // Width and height grow separately: layers of 800 x 100 and 200 x 600 give 800 x 600, a size
    // neither has. After openPicture() the area is invalid (-1 x -1), so the layers alone decide.
    QSize size = area;
    for (const QImage &layer : layerImages)
        size = size.expandedTo(layer.size());
    return size;
}

void PictureDocument::repoint()
{
    // Needs at least one layer, or the upper bound would be -1.
    current = qBound(0, current, int(layerImages.size()) - 1);
    // Writing to the list detaches it when a copy shares it, moving its entries.
    currentImage = &layerImages[current];
}

void PictureDocument::updateSize()
{
    const QSize now = size();
    if (now == shownSize)
        return;
    shownSize = now;
    emit sizeChanged(now);
}

void PictureDocument::updateSaved()
{
    // Both conditions must hold: after a layer is hidden, undoing back to the clean step still
    // leaves the picture unsaved.
    const bool now = !changedBesideSteps && canvasHistory->undoStack()->isClean();
    if (now == saved)
        return;
    saved = now;
    emit savedChanged(saved);
}

// An undo or redo changed layers: the current layer's entry may have moved.
void PictureDocument::restored(int layerIndex, const QRect &layerRect)
{
    repoint();
    updateSize();
    emit layersChanged(layerIndex, layerRect);
    if (!layerRect.isNull())
        return;
    // A null rectangle stands for a whole-layer change, which may have brought back an opacity
    // entry too, as undoing laySheet() does. A negative index reports every entry.
    for (int i = 0; i < opacities.size(); ++i) {
        if (layerIndex < 0 || i == layerIndex)
            emit layerOpacityChanged(i);
    }
}

void PictureDocument::beginStroke(const QString &text)
{
    canvasHistory->beginStroke(current, text);
}

void PictureDocument::captureBefore(const QRect &layerRect)
{
    canvasHistory->captureBefore(layerRect);
}

void PictureDocument::strokePainted(int layerIndex, const QRect &layerRect)
{
    emit strokeChanged(layerIndex, layerRect);
}

void PictureDocument::endStroke()
{
    canvasHistory->endStroke();
}

bool PictureDocument::loadIntoCurrentLayer(QImage image)
{
    if (image.isNull())
        return false;
    if (image.format() != LayerFormat)
        image.convertTo(LayerFormat);
    // The exchange moves the old image out to the history and the new one into the same list
    // entry, so currentImage stays valid and no pixels are copied.
    canvasHistory->recordLayerReplace(current, std::exchange(*currentImage, std::move(image)),
                                      opacities[current], tr("Open"));
    // The loaded image keeps its own size, so the picture's size may change with it.
    updateSize();
    emit layersChanged(current, QRect());
    return true;
}

bool PictureDocument::pasteIntoCurrentLayer(const QImage &image, const QPoint &at,
                                            const QString &stepName)
{
    // A 30 x 30 image at (-10, 5) on a 100 x 100 layer lands on 20 x 30 pixels; at (100, 0) it
    // lands on none and is refused.
    const QRect landed = QRect(at, image.size()) & currentImage->rect();
    if (image.isNull() || landed.isEmpty())
        return false;
    // Painting goes into a deep copy, so the layer's old pixels reach the history untouched.
    QImage pasted = currentImage->copy();
    if (pasted.isNull())
        return false;
    QPainter painter(&pasted);
    painter.drawImage(at, image);
    // The painter must let go of the image before it is moved into the layer.
    painter.end();
    canvasHistory->recordLayerReplace(current, std::exchange(*currentImage, std::move(pasted)),
                                      opacities[current], stepName);
    emit layersChanged(current, QRect());
    return true;
}

bool PictureDocument::laySheet(int opacity, QString *reason)
{
    // The layer replaced goes to the history, which gives up its older steps
    // for it where the budget asks: the sheet needs room beside the rest of
    // the picture only.
    const MemoryBudget::Snapshot room = budget->snapshot();
    // With a limit of 1000, 900 used and 300 of that history, the sheet is measured against 400
    // free, not 100.
    const MemoryBudget::Snapshot beside{room.limit, room.used - canvasHistory->byteCount()};
    if (!beside.allows(MemoryBudget::imageBytes(currentImage->size(), LayerFormat), reason))
        return false;
    QImage sheet(currentImage->size(), LayerFormat);
    if (sheet.isNull()) {
        if (reason)
            *reason = QCoreApplication::translate("FileCommands",
                                                  "There is not enough memory for the picture.");
        return false;
    }
    // The opacity becomes the alpha of every pixel, so it must lie in 0 to 255, QColor's range.
    sheet.fill(QColor(255, 255, 255, opacity));
    // The old image and its old opacity entry go into one step, so a single undo can return both.
    canvasHistory->recordLayerReplace(current, std::exchange(*currentImage, std::move(sheet)),
                                      std::exchange(opacities[current], opacity),
                                      tr("Layer Opacity"));
    emit layersChanged(current, QRect());
    emit layerOpacityChanged(current);
    return true;
}

// The layers in the layer format, where there are as many as opacities, as
// many as a picture has, and none is null.
static bool convertPicture(const QList<QImage> &layers, const QList<qint32> &layerOpacity,
                           QList<QImage> *converted)
{
    // A failure further down can leave converted partly filled, so callers pass a local list and
    // drop it on false.
    if (layers.size() != PictureDocument::LayerCount || layerOpacity.size() != layers.size())
        return false;
    for (const QImage &layer : layers) {
        if (layer.isNull())
            return false;
        converted->append(layer.format() == PictureDocument::LayerFormat
                                  ? layer
                                  : layer.convertToFormat(PictureDocument::LayerFormat));
    }
    return true;
}

bool PictureDocument::replacePicture(const QList<QImage> &newLayers,
                                     const QList<qint32> &newLayerOpacity, const QString &stepName)
{
    QList<QImage> converted;
    if (!convertPicture(newLayers, newLayerOpacity, &converted))
        return false;
    // The local list still shares its entries with layerImages here; repoint() in
    // wholePictureChanged() detaches them, so currentImage points into the document's own list.
    canvasHistory->recordPictureReplace(std::exchange(layerImages, converted),
                                        std::exchange(opacities, newLayerOpacity), stepName);
    wholePictureChanged();
    return true;
}

void PictureDocument::undo()
{
    canvasHistory->undo();
}

void PictureDocument::redo()
{
    canvasHistory->redo();
}

// Only the sign of an entry is whether the layer shows; a change of it is a
// change of the picture that no step holds.
void PictureDocument::setLayerOpacity(int index, qint32 opacity)
{
    if (index < 0 || index >= opacities.size() || opacities[index] == opacity)
        return;
    opacities[index] = opacity;
    // Setting the old value again does not clear this flag; it stays until the picture is marked
    // saved or a new one is made.
    changedBesideSteps = true;
    updateSaved();
    emit layerOpacityChanged(index);
    emit changed();
}

void PictureDocument::setCurrentLayer(int index)
{
    if (index < 0 || index >= layerImages.size())
        return;
    const bool moved = index != current;
    current = index;
    // The pointer is taken afresh even for the same index, while the signal goes out only for a
    // real move.
    repoint();
    if (moved)
        emit currentLayerChanged(current);
}

bool PictureDocument::growLayers(const QList<QSize> &sizes, QString *reason,
                                 const QList<bool> &blank)
{
    const bool grown = LayerGrowth::grow(layerImages, sizes, *budget, reason, blank);
    // Done whether or not the layers grew, since the list was handed over for writing and may have
    // been detached.
    repoint();
    updateSize();
    return grown;
}

void PictureDocument::followWindowTo(const QSize &size)
{
    if (!following)
        return;
    // The area never shrinks: 800 x 600 with a window of 700 x 900 becomes 800 x 900. The layers
    // themselves are not grown here.
    area = area.expandedTo(size);
    updateSize();
}

bool PictureDocument::newPicture(const QSize &size, bool followingWindow, QString *reason)
{
    // At the size asked for where the budget and the memory allow it, else at
    // the size the layers had, or as a last resort at one pixel: a layer is
    // never null.
    const qint64 held = LayerGrowth::pictureBytes(LayerGrowth::sizesOf(layerImages));
    QString refusal;
    QList<QImage> blank = LayerGrowth::blankLayers(LayerCount, size.expandedTo(QSize(1, 1)),
                                                   *budget, held, &refusal);
    const bool fitted = !blank.isEmpty();
    if (reason)
        *reason = refusal;
    // A picture asked for leaves the one there is where it cannot be made.
    if (!fitted && !followingWindow)
        return false;
    if (!fitted) {
        const QSize kept = layerImages.isEmpty() ? QSize(1, 1) : layerImages.at(0).size();
        // The fallback attempts report here, so the caller's reason stays the one for the size
        // asked for.
        QString ignored;
        blank = LayerGrowth::blankLayers(LayerCount, kept, *budget, held, &ignored);
        if (blank.isEmpty())
            blank = LayerGrowth::blankLayers(LayerCount, QSize(1, 1), *budget, held, &ignored);
    }
    for (int i = blank.size(); i < LayerCount; ++i) { // five pixels, whatever the budget says
        blank.append(QImage(1, 1, LayerFormat));
        blank.last().fill(i == 0 ? Qt::white : Qt::transparent);
    }
    canvasHistory->clear();
    layerImages = std::move(blank);
    opacities = QList<qint32>(LayerCount, 255);
    current = 0;
    // Taken from the layers really made, which may be smaller than the size asked for.
    area = layerImages.at(0).size();
    following = followingWindow;
    // Cleared before setClean(), whose cleanChanged signal runs updateSaved() and reads this flag.
    changedBesideSteps = false;
    canvasHistory->undoStack()->setClean();
    if (!file.isEmpty()) {
        file.clear();
        emit fileNameChanged(file);
    }
    wholePictureChanged();
    // A stack that was already clean sends no cleanChanged, so the state is worked out here as
    // well.
    updateSaved();
    emit pictureReplaced();
    // False can also mean that a picture was made, at a fallback size.
    return fitted;
}

bool PictureDocument::openPicture(const QList<QImage> &newLayers,
                                  const QList<qint32> &newLayerOpacity, int currentLayer,
                                  const QString &fileName)
{
    QList<QImage> converted;
    // Conversion comes before anything is cleared, so a refused picture leaves the present one and
    // its history as they were.
    if (!convertPicture(newLayers, newLayerOpacity, &converted))
        return false;
    canvasHistory->clear();
    layerImages = std::move(converted);
    opacities = newLayerOpacity;
    current = qBound(0, currentLayer, LayerCount - 1);
    // With no area of its own, the picture is exactly as large as its layers need.
    area = QSize();
    following = false;
    wholePictureChanged();
    if (fileName.isEmpty()) {
        if (!file.isEmpty()) {
            file.clear();
            emit fileNameChanged(file);
        }
        // The emptied history alone would count as saved, so the flag has to say that no file
        // holds this picture.
        markUnsaved();
    } else {
        markSaved(fileName);
    }
    emit pictureReplaced();
    return true;
}

void PictureDocument::markSaved(const QString &fileName)
{
    // From the first save on, a larger window no longer enlarges the picture.
    following = false;
    changedBesideSteps = false;
    canvasHistory->undoStack()->setClean();
    if (file != fileName) {
        file = fileName;
        emit fileNameChanged(file);
    }
    updateSaved();
}

void PictureDocument::markUnsaved()
{
    changedBesideSteps = true;
    updateSaved();
    emit changed();
}

void PictureDocument::wholePictureChanged()
{
    // The pointer and size are put right first, because listeners to the signals below may read
    // them.
    repoint();
    updateSize();
    emit layersChanged(-1, QRect());
    for (int i = 0; i < LayerCount; ++i)
        emit layerOpacityChanged(i);
    // Sent even if the index is the same, since the layer behind it is a different one.
    emit currentLayerChanged(current);
    emit changed();
}
