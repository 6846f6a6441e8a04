#ifndef MEMORYBUDGET_H
#define MEMORYBUDGET_H

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>

// The memory the picture may take: its layers, its history and the display's
// buffers together. Each holder reports what it holds through a byte count
// it registers; whoever is about to allocate more for the picture (a load, a
// layer growing with the window or with a stroke) asks first and, refused,
// allocates nothing. A refusal's reason names the limit.
class MemoryBudget : public QObject
{
    Q_OBJECT

public:
    using ByteCount = std::function<qint64()>;

    explicit MemoryBudget(QObject *parent = nullptr);

    // Half of what the process may use (the smaller of the machine's memory
    // and the address-space and data limits), at most 4 GiB.
    static qint64 defaultLimit();
    qint64 limit() const { return limitBytes; }
    void setLimit(qint64 bytes) { limitBytes = bytes; }

    // A holder of picture memory and the count of the bytes it holds now;
    // the count is asked each time the budget is consulted.
    void addHolder(ByteCount count) { holders.append(std::move(count)); }
    qint64 bytesInUse() const;

    // The limit and the bytes in use at one moment, to judge an allocation
    // by on another thread (the holders' counts are for the GUI thread).
    struct Snapshot
    {
        qint64 limit = 0;
        qint64 used = 0;
        // True when extraBytes more fit within the limit; otherwise false,
        // with the reason in *reason. A negative extraBytes means an
        // impossible size.
        bool allows(qint64 extraBytes, QString *reason = nullptr) const;
    };
    Snapshot snapshot() const { return {limitBytes, bytesInUse()}; }
    bool allows(qint64 extraBytes, QString *reason = nullptr) const
    {
        return snapshot().allows(extraBytes, reason);
    }
    // Tells whoever listens (the window shows it) that something the user
    // asked for was refused or could not be allocated.
    void reportRefusal(const QString &reason) { emit refused(reason); }

    // The bytes of an image of this size and format, or -1 when it cannot exist.
    static qint64 imageBytes(const QSize &size, QImage::Format format);

signals:
    void refused(const QString &reason);

private:
    qint64 limitBytes;
    QList<ByteCount> holders;
};

#endif // MEMORYBUDGET_H
