/*
 * Reads entries of a zip archive held in memory through libzip. open() must succeed before entries
 * can be read, and it keeps the bytes for as long as libzip reads from them. Lookups go by entry
 * name, and read() checks the size in the directory against the caller's limit before it
 * allocates. The methods that return false leave a translated reason in error.
 */
#include "io/ziparchivereader.h"

#include <zip.h>

#include <limits>

ZipArchiveReader::~ZipArchiveReader()
{
    if (archive)
        zip_discard(archive);
}

bool ZipArchiveReader::open(const QByteArray &bytes)
{
    // The old archive still reads from archiveBytes, so it is closed before those bytes are
    // replaced.
    if (archive) {
        zip_discard(archive);
        archive = nullptr;
    }
    archiveBytes = bytes;
    if (archiveBytes.isEmpty()) {
        error = tr("The file is empty.");
        return false;
    }
    zip_error_t zipError;
    zip_error_init(&zipError);
    // The 0 tells libzip not to free the buffer. It makes no copy, so archiveBytes must stay
    // unchanged while the archive is open.
    zip_source_t *source = zip_source_buffer_create(
            archiveBytes.constData(), zip_uint64_t(archiveBytes.size()), 0, &zipError);
    if (source) {
        // The consistency check compares every local header with the
        // directory, so entries cannot disagree with what was checked.
        archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zipError);
        // An opened archive takes over the source, but after a failure it still belongs to this
        // method.
        if (!archive)
            zip_source_free(source);
    }
    if (!archive) {
        // A zip archive's first entry starts at its first byte; without the
        // directory at its end, it was cut short.
        const bool zipStart = archiveBytes.startsWith("PK\x03\x04");
        const int code = zip_error_code_zip(&zipError);
        // libzip says "File already exists" of an archive holding two
        // entries of one name: which of them is meant cannot be told.
        error = code == ZIP_ER_NOZIP && !zipStart ? tr("It is not a zip archive.")
                : code == ZIP_ER_MEMORY           ? tr("There is not enough memory for the file.")
                : code == ZIP_ER_EXISTS
                ? tr("The archive is damaged: it holds two entries of the same name.")
                : tr("The file is damaged or truncated (%1).")
                          .arg(QString::fromUtf8(zip_error_strerror(&zipError)));
        zip_error_fini(&zipError);
        return false;
    }
    zip_error_fini(&zipError);
    return true;
}

bool ZipArchiveReader::contains(const QString &name) const
{
    return archive && zip_name_locate(archive, name.toUtf8().constData(), 0) >= 0;
}

QStringList ZipArchiveReader::entryNames() const
{
    QStringList names;
    const zip_int64_t count = archive ? zip_get_num_entries(archive, 0) : 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        // An entry whose name libzip cannot give is left out, so the list can be shorter than the
        // count.
        if (const char *name = zip_get_name(archive, zip_uint64_t(i), 0))
            names.append(QString::fromUtf8(name));
    }
    return names;
}

qint64 ZipArchiveReader::entrySize(const QString &name) const
{
    if (!archive)
        return -1;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive, name.toUtf8().constData(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return -1;
    // Capped so that a huge unsigned size cannot turn negative and look like the -1 of a missing
    // entry.
    return qint64(qMin(stat.size, zip_uint64_t(std::numeric_limits<qint64>::max())));
}

bool ZipArchiveReader::readStart(const QString &name, qint64 count, QByteArray *data)
{
    data->clear();
    zip_file_t *file = archive ? zip_fopen(archive, name.toUtf8().constData(), 0) : nullptr;
    if (!file) {
        error = tr("%1 is damaged in the archive.").arg(name);
        return false;
    }
    // The full count is allocated here whatever the entry's size, so the caller must keep it
    // reasonable and not negative.
    QByteArray bytes(count, Qt::Uninitialized);
    qint64 got = 0;
    // zip_fread may deliver less than asked for, hence the loop. An error ends it just as the end
    // of the entry does, so the caller has to look at how many bytes came.
    while (got < count) {
        const zip_int64_t n = zip_fread(file, bytes.data() + got, zip_uint64_t(count - got));
        if (n <= 0)
            break;
        got += n;
    }
    zip_fclose(file);
    bytes.truncate(got);
    *data = std::move(bytes);
    return true;
}

bool ZipArchiveReader::read(const QString &name, qint64 maxSize, QByteArray *data)
{
    data->clear();
    if (!archive) {
        error = tr("No archive is open.");
        return false;
    }
    // The index found here serves both the size check and the opening, so both concern the same
    // entry.
    const zip_int64_t index = zip_name_locate(archive, name.toUtf8().constData(), 0);
    if (index < 0) {
        error = tr("%1 is missing from the archive.").arg(name);
        return false;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, zip_uint64_t(index), 0, &stat) != 0
        || !(stat.valid & ZIP_STAT_SIZE)) {
        error = tr("%1 is damaged in the archive.").arg(name);
        return false;
    }
    // maxSize must not be negative, since the cast would turn it into a huge limit. Passing this
    // check also means the size fits a qint64.
    if (stat.size > zip_uint64_t(maxSize)) {
        error = tr("%1 is too large (%2 bytes, at most %3).").arg(name).arg(stat.size).arg(maxSize);
        return false;
    }
    zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!file) {
        zip_error_t *zipError = zip_get_error(archive);
        const int code = zip_error_code_zip(zipError);
        error = code == ZIP_ER_NOPASSWD || code == ZIP_ER_ENCRNOTSUPP
                ? tr("%1 is encrypted.").arg(name)
                : code == ZIP_ER_COMPNOTSUPP
                ? tr("%1 is compressed in a way Nibora cannot read.").arg(name)
                : tr("%1 is damaged in the archive.").arg(name);
        return false;
    }
    // One byte more than the directory promises: getting it shows a lie.
    const qint64 expected = qint64(stat.size);
    // For an entry listed with 10 bytes, the buffer has 11. Getting 11 or only 9 counts as damage.
    // Asking past the last byte also takes libzip to the end of the entry, where it checks the
    // checksum.
    QByteArray bytes(expected + 1, Qt::Uninitialized);
    qint64 got = 0;
    bool failed = false;
    while (got < expected + 1) {
        const zip_int64_t n = zip_fread(file, bytes.data() + got, zip_uint64_t(expected + 1 - got));
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        got += n;
    }
    zip_fclose(file);
    if (failed || got != expected) {
        error = tr("%1 is damaged in the archive.").arg(name);
        return false;
    }
    // Drops the spare byte, which is unfilled at this point.
    bytes.truncate(expected);
    *data = std::move(bytes);
    return true;
}
