/*
 * Undo and redo both pass the two lists to the history, which exchanges them with the canvas's, so
 * the byte count follows whichever picture is held.
 */
#include "history/picturereplacecommand.h"

#include "history/canvashistory.h"

PictureReplaceCommand::PictureReplaceCommand(CanvasHistory &history, QList<QImage> replacedLayers,
                                             QList<qint32> replacedOpacity, const QString &text)
    : HistoryCommand(history, text),
      layers(std::move(replacedLayers)),
      opacity(std::move(replacedOpacity))
{ }

qint64 PictureReplaceCommand::byteCount() const
{
    qint64 total = 0;
    for (const QImage &layer : layers)
        total += layer.sizeInBytes();
    return total;
}

HistoryCommand *PictureReplaceCommand::takeOver()
{
    // Both lists are moved out, so this step must not be undone or redone afterwards.
    return new PictureReplaceCommand(history, std::move(layers), std::move(opacity), text());
}

void PictureReplaceCommand::swap()
{
    history.swapPicture(layers, opacity);
}
