#ifndef BRUSHCOLLECTION_H
#define BRUSHCOLLECTION_H

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// A MyPaint brush collection on disk: the folder of mypaint-brushes, whose
// order.conf lists the brushes by group ("Group: NAME" lines, then one
// brush a line as its path in the folder without the suffix), each brush a
// NAME.myb file beside its preview icon NAME_prev.png.
class BrushCollection
{
public:
    // Points the program at another collection folder.
    static constexpr const char *FolderVariable = "NIBORA_BRUSHES_DIR";

    struct Brush
    {
        QString group;
        QString name; // its path in the collection without the suffix, e.g. classic/pen
        QImage icon;
    };

    // The installed collection, or the folder FolderVariable names.
    static QString defaultFolder();
    // The brushes of a folder that the installed libmypaint reads and whose
    // icons load, in order.conf's groups and order; brushes in the folder
    // that order.conf leaves out come last, in a group of their own. The
    // others are named in skipped, each with the reason.
    static BrushCollection read(const QString &folder);

    QString folder;
    QList<Brush> brushes;
    QStringList skipped; // "NAME: reason"
    // The .myb file of a brush name.
    QString fileOf(const QString &name) const { return fileIn(folder, name); }
    static QString fileIn(const QString &folder, const QString &name);
};

#endif // BRUSHCOLLECTION_H
