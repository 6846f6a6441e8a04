#include "canvas/tabletcanvas.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPaintEvent>
#include <QPainter>
#include <QSaveFile>

TabletCanvas::TabletCanvas()
{
    initPixmap();
    setAutoFillBackground(true);
    penDown = false;
    penColor = Qt::red;
    saturationSource = 3;
    widthSource = 0;
    deviceKind = 2;
    alphaSource = 2;
    installEventFilter(this);
    setMouseTracking(true);
    minWidth = 5;
    widthDivisor = 15;
    minOpacity = 10;
    opacityDivisor = 2;
    zoomFactor = 1;
    panOffset = QPoint(0, 0);
    panMode = false;
}

TabletCanvas::~TabletCanvas() = default;

// Layers are never empty images: painting into a null image fails, and a
// canvas can be laid out at zero size before its window is shown.
QSize TabletCanvas::layerSize() const
{
    return size().expandedTo(QSize(1, 1));
}

void TabletCanvas::initPixmap()
{
    compositionMode = 0;
    layers.clear();
    for (int i = 0; i < LayerCount; ++i) {
        QImage layer(layerSize(), LayerFormat);
        layer.fill(i == 0 ? Qt::white : Qt::transparent);
        layers.append(layer);
    }
    currentLayerIndex = 0;
    currentLayer = &layers[0];
    if (layerOpacity.isEmpty())
        layerOpacity = QList<qint32>(LayerCount, 255);
}

// Grows every layer to cover size, keeping its pixels at the same layer
// coordinates; the new area is white at the bottom and transparent above.
// Layers never shrink, so making the window smaller and larger loses nothing.
void TabletCanvas::growLayers(const QSize &size)
{
    for (int i = 0; i < layers.size(); ++i) {
        QImage &layer = layers[i];
        const QSize grown = layer.size().expandedTo(size);
        if (grown == layer.size())
            continue;
        QImage bigger(grown, LayerFormat);
        bigger.fill(i == 0 ? Qt::white : Qt::transparent);
        QPainter painter(&bigger);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, layer);
        painter.end();
        layer = std::move(bigger); // same list entry: currentLayer stays valid
    }
}

bool TabletCanvas::loadImage(const QString &fileName)
{
    QImageReader reader(fileName);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    *currentLayer = image.convertToFormat(LayerFormat);
    update();
    return true;
}

bool TabletCanvas::saveImage(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    if (format.isEmpty())
        format = "png";
    if (!QImageWriter::supportedImageFormats().contains(format))
        return false;

    // Written beside the target and renamed over it only once complete, so a
    // failed save leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, format);
    if (!writer.write(*currentLayer)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void TabletCanvas::resizeEvent(QResizeEvent *)
{
    growLayers(layerSize());
    for (QPoint &point : recentPoints)
        point = QPoint(0, 0);
}

void TabletCanvas::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const int z = zoomFactor > 0 ? zoomFactor : 1;

    for (const QRect &dirty : event->region()) {
        // The layer pixels under the dirty rectangle, drawn back at exactly z
        // times their size, so that a partial repaint shows what a full one does.
        const QRect source(QPoint(dirty.left() / z, dirty.top() / z) + panOffset,
                           QPoint(dirty.right() / z, dirty.bottom() / z) + panOffset);
        for (int i = 0; i < layers.size(); ++i) {
            if (layerOpacity.value(i) < 0)
                continue;
            const QRect visible = source & layers[i].rect();
            if (visible.isEmpty())
                continue;
            const QRect target((visible.topLeft() - panOffset) * z, visible.size() * z);
            painter.drawImage(target, layers[i], visible);
        }
    }

    painter.setPen(QPen(palette().color(QPalette::WindowText), 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRect(ringPos - QPoint(8, 8), QSize(15, 15)));
}
