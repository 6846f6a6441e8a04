#ifndef STROKECOMMAND_H
#define STROKECOMMAND_H

#include "history/historycommand.h"
#include "raster/tileset.h"

// A stroke: the tiles of one layer it changed, before and after it, and the
// layer's size before and after it (a stroke beyond a small layer grows it).
class StrokeCommand : public HistoryCommand
{
public:
    StrokeCommand(CanvasHistory &history, int layerIndex, TileSet before, TileSet after,
                  const QSize &sizeBefore, const QSize &sizeAfter, const QString &text);

    qint64 byteCount() const override;
    int changedLayer() const override { return layerIndex; }
    QRegion changedRegion() const override;
    HistoryCommand *takeOver() override;

protected:
    void revert() override;
    void reapply() override;

private:
    int layerIndex;
    TileSet before;
    TileSet after;
    QSize sizeBefore;
    QSize sizeAfter;
};

#endif // STROKECOMMAND_H
