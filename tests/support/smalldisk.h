/*
 * Mounts a tmpfs with the given mount options on a folder inside a temporary directory and
 * unmounts it on destruction, so a test can write to a file system with a size or read-only
 * setting of its own. A failed mount leaves mounted() false and keeps mount's error text.
 */
#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kelvaro::test {

// A small file system of its own (a tmpfs) that can fill up or be read-only; needs root.
class SmallDisk {
public:
    explicit SmallDisk(const QString& options)
    {
        m_path = m_base.filePath(QStringLiteral("disk"));
        QDir().mkpath(m_path);
        QProcess mount;
        mount.start(QStringLiteral("mount"), {"-t", "tmpfs", "-o", options, "tmpfs", m_path});
        // Success needs mount to exit normally with code 0 within ten seconds, and a timeout
        // counts as failure.
        m_mounted = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
        if (!m_mounted)
            m_error = QString::fromUtf8(mount.readAllStandardError()).trimmed();
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_path});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }

private:
    // Declared first, so the directory exists before the constructor body runs and is removed only
    // after the destructor's umount.
    QTemporaryDir m_base;
    QString m_path;
    bool m_mounted = false;
    QString m_error;
};

} // namespace kelvaro::test
