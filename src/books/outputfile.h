#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace kelvaro {

// A file that appears under its name complete or not at all. It is written under a name of
// its own beside the target (NAME.kelvaro-XXXXXX.tmp) and renamed onto the target only once
// every byte is on the disk; until then the target is the old file or nothing. Every write is
// checked and the first failure's errno kept (errorNumber()), so that a full disk is told as
// one: Qt's writers (QPdfWriter, QImage::save) do not pass a failed write on.
//
// A temporary file that was not committed is removed when the object goes. One left by a
// program that was killed is removed the next time a file is written in that folder: while
// the writer lives it holds a lock on its file (released by the system however the program
// ends), and only a file of this pattern whose lock can be taken is a leftover.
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
    QString temporaryPath() const { return m_temporary; }
    // errno of the first failure (0: none); a failed write fails every later one.
    int errorNumber() const { return m_error; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool writeOut(const char* data, qint64 size);
    bool fail(int errorNumber);
    void closeHandle();

    QString m_target;    // the file that gets replaced (a symbolic link followed)
    QString m_temporary; // empty while there is none
    QByteArray m_buffer;
    int m_handle = -1;
    int m_error = 0;
};

// True for a name of the pattern OutputFile writes under.
bool isOutputTemporaryName(const QString& fileName);
// Removes the files of that pattern in `folder` that no living program is writing; returns
// how many. Anything else in the folder (other names, folders, links, pipes) is left alone.
int removeLeftoverOutputFiles(const QString& folder);

} // namespace kelvaro
