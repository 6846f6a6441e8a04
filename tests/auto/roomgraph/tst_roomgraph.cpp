// The rooms' dependencies as the sources and the build state them: every
// `#include "room/..."` of a room names the room itself or one its CMake
// library links (directly or through others), and neither the includes nor
// the links between rooms go round in a cycle.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

using Graph = QHash<QString, QSet<QString>>;

QString sourceDir()
{
    // The path is a macro fixed at compile time, so the result does not depend on the directory
    // the test is started from.
    return QStringLiteral(NIBORA_SOURCE_DIR);
}

QString readText(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty one: the patterns below then match nothing,
    // and the caller sees no rooms, links or includes instead of an error.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The rooms the top CMakeLists.txt lists in NIBORA_ROOMS.
QStringList rooms()
{
    const QString text = readText(sourceDir() + QStringLiteral("/CMakeLists.txt"));
    // The capture runs across line breaks up to the first closing parenthesis. Without a match it
    // is empty, and so is the list of rooms.
    const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("set\\(NIBORA_ROOMS([^)]*)\\)")).match(text);
    return match.captured(1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// The nibora_<room> libraries a room's CMakeLists.txt links, PUBLIC or PRIVATE.
Graph links(const QStringList &all)
{
    Graph graph;
    // The first capture is the library being linked, the second its arguments:
    // "target_link_libraries(nibora_ui PUBLIC nibora_canvas)" gives "ui" and " PUBLIC
    // nibora_canvas", from which the second pattern takes "canvas".
    const QRegularExpression linkCall(
            QStringLiteral("target_link_libraries\\(\\s*nibora_(\\w+)([^)]*)\\)"));
    const QRegularExpression library(QStringLiteral("\\bnibora_(\\w+)\\b"));
    for (const QString &room : all) {
        // Looking the room up creates its entry, so a room that links no other is still a key of
        // the graph.
        graph[room];
        const QString text = readText(sourceDir() + QLatin1Char('/') + room
                                      + QStringLiteral("/CMakeLists.txt"));
        for (auto call = linkCall.globalMatch(text); call.hasNext();) {
            const QRegularExpressionMatch found = call.next();
            if (found.captured(1) != room)
                continue;
            for (auto it = library.globalMatch(found.captured(2)); it.hasNext();) {
                const QString linked = it.next().captured(1);
                if (all.contains(linked))
                    graph[room].insert(linked);
            }
        }
    }
    return graph;
}

// Which rooms the sources of each room include, with one file as an example.
Graph includes(const QStringList &all, QHash<QPair<QString, QString>, QString> *where)
{
    Graph graph;
    // The multiline option lets ^ match at each line, not just at the start of the file. Includes
    // in angle brackets or without a folder do not match.
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"(\\w+)/[^\"]+\""),
                                     QRegularExpression::MultilineOption);
    for (const QString &room : all) {
        graph[room];
        QDirIterator it(sourceDir() + QLatin1Char('/') + room,
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString text = readText(path);
            for (auto found = include.globalMatch(text); found.hasNext();) {
                const QString target = found.next().captured(1);
                // A room's own headers must stay out: an edge from a room to itself would count as
                // a cycle.
                if (target == room || !all.contains(target))
                    continue;
                graph[room].insert(target);
                where->insert({room, target}, QDir(sourceDir()).relativeFilePath(path));
            }
        }
    }
    return graph;
}

// The start is not marked as seen beforehand, so it is in the result only if some way leads back
// to it; cycleIn() relies on this. Marking rooms as they are queued makes the walk end even on a
// cycle.
QSet<QString> reachable(const Graph &graph, const QString &from)
{
    QSet<QString> seen;
    QStringList next{from};
    while (!next.isEmpty()) {
        const QString room = next.takeLast();
        for (const QString &to : graph.value(room)) {
            if (!seen.contains(to)) {
                seen.insert(to);
                next.append(to);
            }
        }
    }
    return seen;
}

// A cycle in the graph, as the rooms it goes through ("a -> b -> a"), or
// an empty string.
QString cycleIn(const Graph &graph)
{
    QStringList names = graph.keys();
    // A QHash has no fixed order; sorting makes the reported cycle begin at the same room in each
    // run, as the expected strings in cycleIsFound_data() need.
    names.sort();
    for (const QString &room : names) {
        // Past this test a way back exists, so the search below is sure to reach the return.
        if (!reachable(graph, room).contains(room))
            continue;
        // The shortest way back, by breadth first.
        QHash<QString, QString> cameFrom;
        QStringList queue{room};
        while (!queue.isEmpty()) {
            const QString at = queue.takeFirst();
            QStringList targets = graph.value(at).values();
            targets.sort();
            for (const QString &to : targets) {
                if (to == room) {
                    QStringList path{room};
                    // Walks back from the last room before the start. For canvas -> stroke ->
                    // history -> canvas, it puts history and then stroke in front; the start
                    // itself, which never enters cameFrom, ends the loop and is added last. With a
                    // room that points to itself the loop does not run, giving "a -> a".
                    for (QString step = at; step != room; step = cameFrom.value(step))
                        path.prepend(step);
                    path.prepend(room);
                    return path.join(QStringLiteral(" -> "));
                }
                // The first way to a room is a shortest one, so later ones must not replace it.
                if (!cameFrom.contains(to)) {
                    cameFrom.insert(to, at);
                    queue.append(to);
                }
            }
        }
    }
    return QString();
}

} // namespace

class RoomGraphTest : public QObject
{
    Q_OBJECT

private slots:
    void cycleIsFound_data();
    void cycleIsFound();
    void includesFollowLinks_data();
    void includesFollowLinks();
    void noCycleBetweenRooms();
};

void RoomGraphTest::cycleIsFound_data()
{
    QTest::addColumn<QStringList>("edges"); // "from to"
    QTest::addColumn<QString>("cycle");

    QTest::newRow("a line") << QStringList{"app ui", "ui canvas", "canvas raster"} << QString();
    // Two ways lead to d but none leads back: meeting a room twice is not yet a cycle.
    QTest::newRow("a diamond") << QStringList{"a b", "a c", "b d", "c d"} << QString();
    QTest::newRow("two rooms") << QStringList{"pen canvas", "canvas pen"}
                               << QStringLiteral("canvas -> pen -> canvas");
    QTest::newRow("round three rooms")
            << QStringList{"canvas stroke", "stroke history", "history canvas", "canvas raster"}
            << QStringLiteral("canvas -> stroke -> history -> canvas");
}

// The check itself, on small graphs: it finds a cycle where there is one.
void RoomGraphTest::cycleIsFound()
{
    QFETCH(QStringList, edges);
    QFETCH(QString, cycle);
    Graph graph;
    for (const QString &edge : edges) {
        const QStringList ends = edge.split(QLatin1Char(' '));
        graph[ends[0]].insert(ends[1]);
        graph[ends[1]];
    }
    QCOMPARE(cycleIn(graph), cycle);
}

void RoomGraphTest::includesFollowLinks_data()
{
    QTest::addColumn<QString>("room");
    const QStringList all = rooms();
    // Guards against a list that was not found or not parsed: with no rooms, the graphs would be
    // empty and noCycleBetweenRooms() would pass without checking anything.
    QVERIFY2(all.size() >= 5, qPrintable(all.join(QLatin1Char(' '))));
    for (const QString &room : all)
        QTest::newRow(qPrintable(room)) << room;
}

// A room reaches into another only where the linker lets it.
void RoomGraphTest::includesFollowLinks()
{
    QFETCH(QString, room);
    const QStringList all = rooms();
    QHash<QPair<QString, QString>, QString> where;
    const Graph included = includes(all, &where);
    // Links count through other rooms: if a links b and b links c, a may include from c.
    const QSet<QString> allowed = reachable(links(all), room);
    QStringList wrong;
    for (const QString &target : included.value(room)) {
        if (!allowed.contains(target))
            wrong << QStringLiteral("%1 includes %2/ without linking nibora_%2")
                             .arg(where.value({room, target}), target);
    }
    // Sets come in no fixed order; sorting keeps the message the same between runs.
    wrong.sort();
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

void RoomGraphTest::noCycleBetweenRooms()
{
    const QStringList all = rooms();
    // Needed only because includes() writes through the pointer; the cycle message does not use
    // it.
    QHash<QPair<QString, QString>, QString> where;
    const QString includeCycle = cycleIn(includes(all, &where));
    QVERIFY2(includeCycle.isEmpty(), qPrintable(QStringLiteral("includes: ") + includeCycle));
    const QString linkCycle = cycleIn(links(all));
    QVERIFY2(linkCycle.isEmpty(), qPrintable(QStringLiteral("links: ") + linkCycle));
}

QTEST_GUILESS_MAIN(RoomGraphTest)
#include "tst_roomgraph.moc"
