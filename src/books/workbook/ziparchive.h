#pragma once

#include "sheetsink.h"

#include <QByteArray>
#include <QIODevice>

#include <memory>
#include <optional>

struct zip;
struct zip_file;

namespace kelvaro::workbook {

// Told of every piece a part device inflates, on the reading thread; false ends the part's data
// with Failure::Cancelled. How a read reports its progress and hears a cancel whatever parses it.
class InflateObserver {
public:
    virtual ~InflateObserver() = default;
    virtual bool inflated(qint64 bytes) = 0;
};

// A zip archive held in memory (libzip), read part by part. Nothing is trusted: the
// sizes in the archive's directory are only a first check, the bytes actually inflated
// are counted; a part that grows past its limit fails with Failure::TooLarge, one that
// grows past its declared size with Failure::Damaged.
class ZipArchive {
public:
    // Throws WorkbookError(Damaged) when the bytes are not a readable zip archive.
    explicit ZipArchive(const QByteArray& bytes);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Part names compare without regard to case, as in an Office package.
    bool contains(const QString& name) const;
    // The part's size as the archive's directory declares it (not to be trusted), or -1 when there
    // is no such part.
    qint64 declaredSize(const QString& name) const;
    // The part as a device that inflates while it is read; nullptr when there is no such part.
    // observer, when given, must outlive the device.
    std::unique_ptr<QIODevice> open(const QString& name, qint64 limit, InflateObserver* observer = nullptr) const;

private:
    qint64 locate(const QString& name) const; // the part's index, or -1

    QByteArray m_bytes; // libzip reads from this buffer for the archive's lifetime
    zip* m_archive = nullptr;
};

// One part of a zip archive, inflated as it is read. A read past the limit or a broken
// stream sets an error string and ends the data; failure() tells which.
class ZipPartDevice : public QIODevice {
public:
    ZipPartDevice(zip_file* file, qint64 declaredSize, qint64 limit, InflateObserver* observer = nullptr);
    ~ZipPartDevice() override;

    bool isSequential() const override { return true; }
    qint64 declaredSize() const { return m_declared; }
    qint64 inflated() const { return m_inflated; }
    // Why the data ended early, if it did.
    std::optional<Failure> failure() const { return m_failure; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file* m_file;
    qint64 m_declared;
    qint64 m_limit;
    InflateObserver* m_observer;
    qint64 m_inflated = 0;
    std::optional<Failure> m_failure;
};

} // namespace kelvaro::workbook
