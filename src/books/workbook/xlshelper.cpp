#include "xlshelper.h"
#include "xlsreader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <cstdio>
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

// AddressSanitizer reserves terabytes of address space for its shadow memory at start: under
// it an address-space limit would stop every helper before it read a byte, so a sanitized
// build runs its helper without one (the time limit still holds).
#if defined(__SANITIZE_ADDRESS__)
#define KELVARO_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVARO_UNDER_ASAN 1
#endif
#endif

namespace kelvaro::workbook {

namespace {

QString g_program;
QStringList g_arguments;

// The helper's address space. FreeXL holds the chosen sheet as a grid of 16-byte cells: a full
// .xls sheet (65,536 rows of 256 columns, a 100 MB file) took 438 MiB of address space in all
// and a 65,535-row order list of 11 columns 144 MiB; a file that makes FreeXL allocate beyond
// this is not one it can read. The time a helper may stay silent: FreeXL reads the whole
// file before the first row comes, 2.8 s for that full sheet; a fixed bound, so that padding
// a file does not buy it more time.
[[maybe_unused]] constexpr quint64 kHelperAddressSpace = quint64(1) << 30;
constexpr qint64 kHelperQuietLimitMs = 15000;

enum Tag : char { Progress = 'P', Row = 'R', Error = 'X', End = 'E' };

// Frames: a tag byte, then little-endian integers and UTF-16 strings (a length in code
// units, then the units).
class FrameWriter : public SheetSink {
public:
    explicit FrameWriter(QFile& out) : m_out(out) {}

    void row(qint64 number, const QList<QString>& cells) override
    {
        put(Row);
        put64(number);
        put32(static_cast<quint32>(cells.size()));
        for (const QString& cell : cells)
            putString(cell);
    }
    bool progress(qint64 done, qint64 total) override
    {
        put(Progress);
        put64(done);
        put64(total);
        m_out.flush();
        return true;
    }
    void error(const WorkbookError& e)
    {
        put(Error);
        put32(static_cast<quint32>(e.failure()));
        put64(e.row());
        putString(e.detail());
    }
    void end() { put(End); }

private:
    void put(char tag) { m_out.putChar(tag); }
    void put32(quint32 v)
    {
        v = qToLittleEndian(v);
        m_out.write(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void put64(qint64 v)
    {
        v = qToLittleEndian(v);
        m_out.write(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void putString(const QString& s)
    {
        put32(static_cast<quint32>(s.size()));
        QByteArray units(s.size() * 2, Qt::Uninitialized);
        qToLittleEndian<char16_t>(s.utf16(), s.size(), units.data());
        m_out.write(units);
    }

    QFile& m_out;
};

} // namespace

void setXlsHelper(const QString& program, const QStringList& arguments)
{
    g_program = program;
    g_arguments = arguments;
}

void useThisProgramAsXlsHelper()
{
    setXlsHelper(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kXlsHelperCommand)});
}

int runXlsHelper(const QString& path, const QString& sheetName)
{
#ifdef Q_OS_WIN
    _setmode(_fileno(stdout), _O_BINARY); // the frames are bytes, not text
#endif
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 1;
    FrameWriter writer(out);
    try {
        XlsReader::read(path, sheetName, writer);
        writer.end();
    } catch (const WorkbookError& e) {
        writer.error(e);
    }
    out.flush();
    return 0;
}

bool XlsHelperFrames::feed(const QByteArray& bytes)
{
    m_buffer.append(bytes);
    while (!m_finished && parseOne()) {}
    // Drop what was parsed, now and then, so the buffer stays small.
    if (m_at > (1 << 20)) {
        m_buffer.remove(0, m_at);
        m_at = 0;
    }
    return m_finished;
}

bool XlsHelperFrames::parseOne()
{
    qsizetype at = m_at;
    const auto need = [&](qsizetype n) { return m_buffer.size() - at >= n; };
    const auto get32 = [&] {
        const quint32 v = qFromLittleEndian<quint32>(m_buffer.constData() + at);
        at += 4;
        return v;
    };
    const auto get64 = [&] {
        const qint64 v = qFromLittleEndian<qint64>(m_buffer.constData() + at);
        at += 8;
        return v;
    };
    // A string, or nullopt when it has not all arrived yet.
    const auto getString = [&](QString& s) {
        if (!need(4))
            return false;
        const quint32 length = get32();
        if (length > static_cast<quint32>(std::max(m_limits.maxCellLength, 4096)))
            throw WorkbookError(Failure::Damaged, QStringLiteral("helper: string length"));
        if (!need(static_cast<qsizetype>(length) * 2))
            return false;
        s.resize(length);
        qFromLittleEndian<char16_t>(m_buffer.constData() + at, length, s.data());
        at += static_cast<qsizetype>(length) * 2;
        return true;
    };

    if (!need(1))
        return false;
    const char tag = m_buffer[at++];
    switch (tag) {
    case Progress: {
        if (!need(16))
            return false;
        const qint64 done = get64();
        const qint64 total = get64();
        m_at = at;
        if (!m_sink.progress(done, total))
            throw WorkbookError(Failure::Cancelled);
        return true;
    }
    case Row: {
        if (!need(12))
            return false;
        const qint64 number = get64();
        const quint32 count = get32();
        if (number < 1 || number > m_limits.maxXlsRows || count > static_cast<quint32>(m_limits.maxColumns))
            throw WorkbookError(Failure::Damaged, QStringLiteral("helper: row"));
        m_cells.resize(count);
        for (quint32 i = 0; i < count; ++i)
            if (!getString(m_cells[i]))
                return false;
        m_at = at;
        m_sink.row(number, m_cells);
        return true;
    }
    case Error: {
        if (!need(12))
            return false;
        const quint32 failure = get32();
        const qint64 row = get64();
        QString detail;
        if (!getString(detail))
            return false;
        m_at = at;
        if (failure > static_cast<quint32>(Failure::Cancelled))
            throw WorkbookError(Failure::Damaged, QStringLiteral("helper: failure"));
        throw WorkbookError(static_cast<Failure>(failure), detail, row);
    }
    case End:
        m_at = at;
        m_finished = true;
        return true;
    default:
        throw WorkbookError(Failure::Damaged, QStringLiteral("helper: frame"));
    }
}

void readXls(const QString& path, const QString& sheetName, SheetSink& sink, const Limits& limits)
{
    if (g_program.isEmpty()) {
        XlsReader::read(path, sheetName, sink, limits);
        return;
    }
    QProcess helper;
    helper.setProcessChannelMode(QProcess::SeparateChannels);
    helper.setStandardErrorFile(QProcess::nullDevice());
#if defined(Q_OS_UNIX) && !defined(KELVARO_UNDER_ASAN)
    helper.setChildProcessModifier([] {
        const rlimit limit{static_cast<rlim_t>(kHelperAddressSpace), static_cast<rlim_t>(kHelperAddressSpace)};
        setrlimit(RLIMIT_AS, &limit);
    });
#endif
    helper.start(g_program, g_arguments + QStringList{path, sheetName}, QIODevice::ReadOnly);
    if (!helper.waitForStarted())
        throw WorkbookError(Failure::Unreadable, QStringLiteral("helper did not start: ") + helper.errorString());
    XlsHelperFrames frames(sink, limits);
    try {
        // FreeXL reads the whole file before the helper can say anything; a helper quiet for much
        // longer than that is stuck in the file (the fuzz target found a file that makes FreeXL
        // loop). While it is quiet the sink is still asked now and then, so that a cancel is heard.
        QElapsedTimer quiet;
        quiet.start();
        while (!frames.finished() && quiet.elapsed() < kHelperQuietLimitMs) {
            if (helper.bytesAvailable() > 0 || helper.waitForReadyRead(200)) {
                frames.feed(helper.readAll());
                quiet.restart();
            } else if (helper.state() == QProcess::NotRunning) {
                break;
            } else if (!sink.progress(0, 0)) {
                throw WorkbookError(Failure::Cancelled);
            }
        }
    } catch (...) {
        helper.kill();
        helper.waitForFinished();
        throw;
    }
    if (!frames.finished()) {
        const bool stopped = helper.state() != QProcess::NotRunning;
        helper.kill();
        helper.waitForFinished();
        if (stopped)
            throw WorkbookError(Failure::ReaderStopped, QStringLiteral("the .xls reader ran out of time"));
        throw WorkbookError(Failure::Damaged, QStringLiteral("the .xls reader failed on this file"));
    }
    helper.waitForFinished();
}

} // namespace kelvaro::workbook
