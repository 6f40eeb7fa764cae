/*
 * Writes command-line text to the standard streams as UTF-8. The first failed write to standard
 * output is kept in outputError, so that finishOutput(), called once at the end, can say why and
 * turn success into exit code 1. writeErr() flushes every message; standard output is left to
 * stdio buffering, so some failures show only at the final flush.
 */
#include "clioutput.h"
#include "clitexts.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kelvaro::cli {

namespace {

// The first failure of a write to standard output (errno), 0 while all went well.
int outputError = 0;

// Any errno without a sentence of its own is reported by its number.
QString reasonFor(int error)
{
    switch (error) {
    case ENOSPC: return clitexts::diskFull();
    case EBADF: return clitexts::outputClosed();
    case EPIPE: return clitexts::pipeClosed();
    default: return clitexts::writeError(error);
    }
}

} // namespace

void guardStandardStreams()
{
#ifdef Q_OS_UNIX
    for (int fd = 0; fd <= 2; ++fd) {
        // F_GETFD fails with EBADF only when the descriptor is not open; any other result leaves
        // it alone.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Opened for reading only: every write to it fails with EBADF, as to a closed stream.
        const int standIn = ::open("/dev/null", O_RDONLY);
        if (standIn >= 0 && standIn != fd) {
            ::dup2(standIn, fd);
            ::close(standIn);
        }
    }
#endif
}

void writeOut(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // Cleared first, so a short write that sets no errno is recorded as EIO.
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout) != static_cast<size_t>(bytes.size()) &&
        outputError == 0)
        outputError = errno ? errno : EIO;
}

void writeErr(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

bool finishOutput()
{
    errno = 0;
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && outputError == 0)
        outputError = errno ? errno : EIO;
    if (outputError == 0)
        return true;
    writeErr(clitexts::outputFailed(reasonFor(outputError)));
    return false;
}

QString tsvCell(const QString& text)
{
    const auto needsEscape = [](QChar c) {
        return c == QLatin1Char('\\') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
            c.unicode() == 0;
    };
    // Unchanged text is returned as it is; the escaped copy reserves a little extra room.
    if (std::none_of(text.cbegin(), text.cend(), needsEscape))
        return text;
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\': escaped += QStringLiteral("\\\\"); break;
        case '\t': escaped += QStringLiteral("\\t"); break;
        case '\n': escaped += QStringLiteral("\\n"); break;
        case '\r': escaped += QStringLiteral("\\r"); break;
        case 0: escaped += QStringLiteral("\\0"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

} // namespace kelvaro::cli
