#ifndef LAYERREPLACECOMMAND_H
#define LAYERREPLACECOMMAND_H

#include "history/historycommand.h"

#include <QImage>

// A layer replaced as a whole (a load, a sheet): the step keeps the image
// that is not on the canvas, and the opacity chosen with it, and swaps them
// with the layer's at each undo and redo. Images are implicitly shared, so
// keeping one costs no copy.
class LayerReplaceCommand : public HistoryCommand
{
public:
    LayerReplaceCommand(CanvasHistory &history, int layerIndex, QImage replaced,
                        qint32 replacedOpacity, const QString &text);

    qint64 byteCount() const override;
    int changedLayer() const override { return layerIndex; }
    HistoryCommand *takeOver() override;

protected:
    void revert() override { swap(); }
    void reapply() override { swap(); }

private:
    void swap();

    int layerIndex;
    QImage image;
    qint32 opacity; // the magnitude; whether the layer is shown is no step
};

#endif // LAYERREPLACECOMMAND_H
