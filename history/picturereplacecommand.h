#ifndef PICTUREREPLACECOMMAND_H
#define PICTUREREPLACECOMMAND_H

#include "history/historycommand.h"

#include <QImage>
#include <QList>

// Every layer replaced at once, with the opacities and visibility (a whole
// picture opened or recovered): the step keeps the stack that is not on the
// canvas and swaps it with the canvas's at each undo and redo.
class PictureReplaceCommand : public HistoryCommand
{
public:
    PictureReplaceCommand(CanvasHistory &history, QList<QImage> replacedLayers,
                          QList<qint32> replacedOpacity, const QString &text);

    qint64 byteCount() const override;
    int changedLayer() const override { return -1; }
    HistoryCommand *takeOver() override;

protected:
    void revert() override { swap(); }
    void reapply() override { swap(); }

private:
    void swap();

    QList<QImage> layers;
    QList<qint32> opacity;
};

#endif // PICTUREREPLACECOMMAND_H
