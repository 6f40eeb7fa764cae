/*
 * Opens a zip package held in memory through libzip and hands out each part as a sequential
 * QIODevice that inflates while it is read. ZipArchive keeps its own copy of the bytes because the
 * libzip buffer source reads from them directly. open() checks encryption and the directory's size
 * against the caller's limit before it creates a ZipPartDevice. The device then counts the
 * inflated bytes itself and ends the data with a recorded Failure on a stream error, on growth
 * past its sizes, or on a cancel from the observer.
 */
#include "ziparchive.h"

#include <zip.h>

namespace kelvaro::workbook {

ZipArchive::ZipArchive(const QByteArray& bytes) : m_bytes(bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // The last-but-one argument 0 tells libzip not to free the buffer, which stays owned by
    // m_bytes; a null source is reported as TooLarge.
    zip_source_t* source = zip_source_buffer_create(m_bytes.constData(), static_cast<zip_uint64_t>(m_bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        throw WorkbookError(Failure::TooLarge, QStringLiteral("zip source"));
    }
    m_archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!m_archive) {
        const QString detail = QString::fromUtf8(zip_error_strerror(&error));
        // When the open fails the source is still the caller's to free; when it succeeds the
        // archive owns it.
        zip_source_free(source);
        zip_error_fini(&error);
        throw WorkbookError(Failure::Damaged, detail);
    }
    zip_error_fini(&error);
}

ZipArchive::~ZipArchive()
{
    if (m_archive)
        zip_discard(m_archive);
}

qint64 ZipArchive::locate(const QString& name) const
{
    // The lookup ignores case and guesses the name's encoding, so "xl/Workbook.xml" finds
    // "xl/workbook.xml".
    return zip_name_locate(m_archive, name.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
}

bool ZipArchive::contains(const QString& name) const
{
    return locate(name) >= 0;
}

qint64 ZipArchive::declaredSize(const QString& name) const
{
    const qint64 index = locate(name);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (index < 0 || zip_stat_index(m_archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
        return -1;
    // A directory entry without a valid size gives 0 rather than -1, so -1 still means only a
    // missing part; a size above INT64_MAX is clamped.
    return (stat.valid & ZIP_STAT_SIZE) ? static_cast<qint64>(std::min<zip_uint64_t>(stat.size, INT64_MAX)) : 0;
}

std::unique_ptr<QIODevice> ZipArchive::open(const QString& name, qint64 limit, InflateObserver* observer) const
{
    const qint64 index = locate(name);
    if (index < 0)
        return nullptr;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
        throw WorkbookError(Failure::Damaged, name);
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        throw WorkbookError(Failure::Encrypted, name);
    // Without a declared size, the limit is all that is known.
    const qint64 declared = (stat.valid & ZIP_STAT_SIZE) ? static_cast<qint64>(std::min<zip_uint64_t>(stat.size, INT64_MAX)) : limit;
    // This rejects a part before any inflation: a part declaring 5,000,000 bytes against a limit
    // of 1,000,000 throws TooLarge at once.
    if (declared > limit)
        throw WorkbookError(Failure::TooLarge, name);
    zip_file_t* file = zip_fopen_index(m_archive, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        throw WorkbookError(Failure::Damaged, name + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(m_archive)));
    auto device = std::make_unique<ZipPartDevice>(file, declared, limit, observer);
    device->open(QIODevice::ReadOnly);
    return device;
}

ZipPartDevice::ZipPartDevice(zip_file* file, qint64 declaredSize, qint64 limit, InflateObserver* observer)
    : m_file(file), m_declared(declaredSize), m_limit(limit), m_observer(observer)
{
}

ZipPartDevice::~ZipPartDevice()
{
    zip_fclose(m_file);
}

qint64 ZipPartDevice::readData(char* data, qint64 maxSize)
{
    // Once a failure is set, every later read returns -1, so a parser that retries cannot resume
    // past it.
    if (m_failure)
        return -1;
    const zip_int64_t n = zip_fread(m_file, data, static_cast<zip_uint64_t>(maxSize));
    if (n < 0) {
        m_failure = Failure::Damaged;
        setErrorString(QString::fromUtf8(zip_file_strerror(m_file)));
        return -1;
    }
    m_inflated += n;
    // The archive's directory holds the size with the checksum: more data than it says is a
    // damaged part, whatever the checksum (and what makes the declared sizes a progress total).
    if (m_inflated > m_declared && m_declared < m_limit) {
        m_failure = Failure::Damaged;
        setErrorString(QStringLiteral("part longer than the archive says"));
        return -1;
    }
    if (m_inflated > m_limit) {
        m_failure = Failure::TooLarge;
        setErrorString(QStringLiteral("part larger than %1 bytes").arg(m_limit));
        return -1;
    }
    // A cancel ends the data like any failure, so that no parser has to let an exception through.
    if (n > 0 && m_observer && !m_observer->inflated(n)) {
        m_failure = Failure::Cancelled;
        setErrorString(QStringLiteral("cancelled"));
        return -1;
    }
    return n;
}

} // namespace kelvaro::workbook
