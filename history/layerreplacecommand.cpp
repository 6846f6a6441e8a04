/*
 * Undo and redo are the same exchange here: swap() trades the held image and opacity for the
 * layer's, so a second call puts both back.
 */
#include "history/layerreplacecommand.h"

#include "history/canvashistory.h"

LayerReplaceCommand::LayerReplaceCommand(CanvasHistory &history, int layerIndex, QImage replaced,
                                         qint32 replacedOpacity, const QString &text)
    : HistoryCommand(history, text),
      layerIndex(layerIndex),
      image(std::move(replaced)),
      opacity(replacedOpacity < 0 ? ~replacedOpacity : replacedOpacity)
{ }

qint64 LayerReplaceCommand::byteCount() const
{
    return image.sizeInBytes();
}

HistoryCommand *LayerReplaceCommand::takeOver()
{
    return new LayerReplaceCommand(history, layerIndex, std::move(image), opacity, text());
}

// A hidden layer's entry is the complement of its opacity; it stays hidden.
void LayerReplaceCommand::swap()
{
    history.swapLayer(layerIndex, image);
    qint32 &entry = history.opacityEntry(layerIndex);
    const bool hidden = entry < 0;
    const qint32 shown = hidden ? ~entry : entry;
    // The sign stays with the entry: with an entry of ~200 and 255 held, the entry becomes ~255
    // and 200 is held. A hidden opacity of 0 is -1, still negative.
    entry = hidden ? ~opacity : opacity;
    opacity = shown;
}
