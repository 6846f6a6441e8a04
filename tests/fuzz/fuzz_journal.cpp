// libFuzzer target: any bytes as a whole recovery journal file, read by the
// reader the program starts with, under a memory limit. A journal that gives
// no picture must say so in its status, with a reason; one that gives a
// picture must give five layers in the journal's format within the layers'
// bounds and the memory limit, with an opacity entry each and a current layer
// among them, which written again as one record reads back the same.
//
// Input starting with "R" is a list of records instead, each a kind byte, a
// 16-bit length (little-endian) and that many bytes: kind "p" is a plain
// record, which the target compresses as the journal does, any other kind
// goes into the frame as it is. The frames' checksums and the compression
// would otherwise stop nearly every change to a record's fields.

#include "journal/journalframe.h"
#include "journal/journalpicture.h"
#include "journal/journalreader.h"
#include "journal/journalrecord.h"
#include "raster/layergrowth.h"

#include "fuzzapplication.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_journal: %s\n", what);
    std::abort();
}

// Writing a large picture again costs seconds of compression and finds nothing more.
constexpr qint64 RoundTripPixels = 256 * 256;
// Small enough that the memory limit's refusals are reached often, and that
// the pictures within it stay far below libFuzzer's memory limit.
constexpr qint64 MemoryLimit = qint64(256) << 20;

QString journalPath;

QByteArray journalOfRecords(const QByteArray &list)
{
    QByteArray file = JournalFrame::fileHeader();
    for (qsizetype at = 0; at + 3 <= list.size();) {
        const char kind = list[at];
        const qsizetype length = quint8(list[at + 1]) | quint8(list[at + 2]) << 8;
        const QByteArray bytes = list.mid(at + 3, length);
        at += 3 + length;
        file += JournalFrame::frame(kind == 'p' ? qCompress(bytes, 1) : bytes);
    }
    return file;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    (void)argc;
    startFuzzApplication<QGuiApplication>(*argv);
    static QTemporaryDir folder;
    if (!folder.isValid())
        fail("no temporary folder");
    journalPath = folder.filePath(QStringLiteral("fuzz.journal"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input
            = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(journalPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail("cannot write the journal");
        file.write(input.startsWith('R') ? journalOfRecords(input.mid(1)) : input);
    }

    JournalReader reader(journalPath);
    reader.setMemoryLimit(MemoryLimit);
    const JournalReader::Status status = reader.read();
    if (status != reader.status())
        fail("read() and status() disagree");
    const JournalPicture &picture = reader.picture();
    if (status == JournalReader::Unusable || status == JournalReader::Empty
        || status == JournalReader::NoMemory) {
        if (!picture.isNull() || reader.recordCount() != 0)
            fail("a picture from a journal that gave none");
        if (status != JournalReader::Empty && reader.errorString().isEmpty())
            fail("no reason for a journal that gave no picture");
        return 0;
    }
    if ((status == JournalReader::Damaged) != (reader.damagedRecord() > 0))
        fail("a damaged record that the status does not tell, or the other way round");

    if (picture.isNull() || reader.recordCount() < 1)
        fail("no picture from a journal that gave one");
    if (picture.layerOpacity.size() != JournalPicture::LayerCount)
        fail("not an opacity entry per layer");
    if (picture.currentLayer < 0 || picture.currentLayer >= JournalPicture::LayerCount)
        fail("a current layer that does not exist");
    qint64 pixels = 0;
    for (const QImage &layer : picture.layers) {
        if (layer.format() != JournalPicture::Format || !JournalRecord::validSize(layer.size()))
            fail("a layer of another format or beyond the bounds");
        pixels += qint64(layer.width()) * layer.height();
    }
    if (LayerGrowth::pictureBytes(LayerGrowth::sizesOf(picture.layers)) > MemoryLimit)
        fail("a picture beyond the memory limit");

    if (pixels > RoundTripPixels)
        return 0;
    JournalRecord again;
    if (!JournalRecord::decode(JournalRecord::snapshotOf(picture).encode(), &again))
        fail("a record of the picture does not read back");
    JournalPicture restored;
    again.applyTo(restored);
    if (restored.layers != picture.layers || restored.layerOpacity != picture.layerOpacity
        || restored.currentLayer != picture.currentLayer || restored.time != picture.time)
        fail("the picture changed on the way through a record");
    return 0;
}
