/*
 * Turns a folder of brush files into a list that can be shown, with a reason for each brush left
 * out. The order file is read first for groups and order, then a walk of the folder adds the files
 * it does not name. Each candidate is then loaded through LibraryBrush and its icon decoded, and a
 * failure in either step skips that brush alone.
 */
#include "brush/brushcollection.h"

#include "brush/librarybrush.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QSet>

namespace {
const QLatin1String BrushSuffix(".myb");
const QLatin1String IconSuffix("_prev.png");
const QLatin1String GroupPrefix("Group:");
} // namespace

QString BrushCollection::defaultFolder()
{
    const QString chosen = qEnvironmentVariable(FolderVariable);
    return chosen.isEmpty() ? QStringLiteral(NIBORA_MYPAINT_BRUSHES_DIR) : chosen;
}

QString BrushCollection::fileIn(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name + BrushSuffix;
}

BrushCollection BrushCollection::read(const QString &folder)
{
    BrushCollection collection;
    collection.folder = folder;

    // The names by group as order.conf has them.
    QList<QPair<QString, QString>> listed;
    // Does two jobs: a name listed twice keeps its first group, and the folder walk below passes
    // over names already listed.
    QSet<QString> seen;
    QFile order(folder + QLatin1String("/order.conf"));
    // A missing or unreadable order.conf is no error: the brushes found in the folder then all go
    // into the last group.
    if (order.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QString group;
        while (!order.atEnd()) {
            const QString line = QString::fromUtf8(order.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            if (line.startsWith(GroupPrefix)) {
                group = line.mid(GroupPrefix.size()).trimmed();
                continue;
            }
            // A name must stay inside the folder.
            if (line.contains(QLatin1String("..")) || line.startsWith(QLatin1Char('/'))
                || seen.contains(line))
                continue;
            seen.insert(line);
            listed.append({group, line});
        }
    }
    QStringList unlisted;
    QDirIterator files(folder, {QStringLiteral("*.myb")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        // classic/pen.myb becomes classic/pen, the form order.conf uses, so that it compares with
        // the names in seen.
        QString name = QDir(folder).relativeFilePath(files.next());
        name.chop(BrushSuffix.size());
        if (!seen.contains(name))
            unlisted.append(name);
    }
    // The iterator promises no order, so sorting keeps the list the same from run to run.
    unlisted.sort();
    const QString otherGroup = QCoreApplication::translate("BrushCollection", "Other");
    for (const QString &name : std::as_const(unlisted))
        listed.append({otherGroup, name});

    for (const auto &[group, name] : std::as_const(listed)) {
        QString error;
        // Loaded as a test and dropped at once. A listed name without a file fails here too, with
        // the file's error as its reason.
        if (!LibraryBrush::load(collection.fileOf(name), &error)) {
            collection.skipped.append(name + QLatin1String(": ") + error);
            continue;
        }
        QImageReader reader(folder + QLatin1Char('/') + name + IconSuffix);
        const QImage icon = reader.read();
        if (icon.isNull()) {
            collection.skipped.append(
                    name + QLatin1String(": ")
                    + QCoreApplication::translate("BrushCollection", "preview icon: %1")
                              .arg(reader.errorString()));
            continue;
        }
        collection.brushes.append({group, name, icon});
    }
    return collection;
}
