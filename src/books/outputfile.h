#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

namespace kelvaro {

class TempFile;

// A file that appears under its name complete or not at all, for writers that want a
// QIODevice (Qt's PDF writer, QImage::save, our PDF device). It is written into a TempFile
// beside the target (NAME.kelvaro-XXXXXX) and renamed onto the target only once every byte is
// on the disk; until then the target is the old file or nothing. Every write is checked and
// the first failure's errno kept (errorNumber()), so that a full disk is told as one: Qt's
// writers do not pass a failed write on.
//
// A temporary file that was not committed is removed when the object goes; one a killed run
// left is removed the next time a file is written to that target (see TempFile).
class OutputFile : public QIODevice {
public:
    explicit OutputFile(const QString& target, QObject* parent = nullptr);
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Makes the temporary file beside the target (WriteOnly only), first removing the
    // leftovers of killed runs there. A target that is a folder fails with EISDIR.
    bool open(OpenMode mode = WriteOnly) override;
    // Writes out what is still buffered; the file stays under its temporary name.
    bool complete();
    // complete(), then onto the disk, renamed onto the target, and the rename onto the disk.
    bool commit();
    // Closes and removes the temporary file; the target is left as it was.
    void discard();
    // A writer that closes the device it was given only ends the writing: the file stays
    // for commit() or discard().
    void close() override;
    bool isSequential() const override { return true; }

    QString target() const { return m_target; }
    QString temporaryPath() const;
    // errno of the first failure (0: none); a failed write fails every later one.
    int errorNumber() const { return m_error; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool writeOut(const char* data, qint64 size);
    bool fail(int errorNumber);

    QString m_target; // the file that gets replaced (a symbolic link followed)
    std::unique_ptr<TempFile> m_temporary; // null while there is none
    QByteArray m_buffer;
    int m_handle = -1; // the temporary file's descriptor, owned by it
    int m_error = 0;
};

} // namespace kelvaro
