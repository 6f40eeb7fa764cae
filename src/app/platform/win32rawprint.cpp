/*
 * Drives one raw spooler job through its Win32 calls: start() opens the printer and starts a RAW
 * document and its page, write() feeds the bytes in slices, and end() closes page and document.
 * Each failing step goes through failed(), which keeps GetLastError() for lastErrorText(). The
 * destructor deletes a job that started but never ended, then closes the printer handle. cancel()
 * may run on another thread: it sets the atomic flag that write() checks between slices and
 * deletes the job under way.
 */
#include "win32rawprint.h"

#include <windows.h>
#include <winspool.h>

namespace kelvaro::win32 {

RawPrintJob::~RawPrintJob()
{
    if (!m_printer)
        return;
    // A started job that end() did not finish is deleted, so a half-sent label does not print;
    // EndDocPrinter then closes the document.
    if (m_job && !m_ended) {
        SetJobW(m_printer, m_job, 0, nullptr, JOB_CONTROL_DELETE);
        EndDocPrinter(m_printer);
    }
    ClosePrinter(m_printer);
}

// Always false, so each step can end with return failed(); GetLastError is read here before any
// other call can overwrite it.
bool RawPrintJob::failed()
{
    m_error = GetLastError();
    return false;
}

bool RawPrintJob::start(const std::wstring& printer, const std::wstring& documentName)
{
    HANDLE handle = nullptr;
    if (!OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &handle, nullptr))
        return failed();
    // Kept before StartDocPrinter, so the destructor closes the handle even when a later step
    // fails.
    m_printer = handle;
    DOC_INFO_1W info = {};
    info.pDocName = const_cast<wchar_t*>(documentName.c_str());
    info.pOutputFile = nullptr;
    info.pDatatype = const_cast<wchar_t*>(L"RAW");
    m_job = StartDocPrinterW(m_printer, 1, reinterpret_cast<BYTE*>(&info));
    if (!m_job)
        return failed();
    if (!StartPagePrinter(m_printer))
        return failed();
    return true;
}

bool RawPrintJob::write(const char* data, std::size_t size)
{
    while (size > 0) {
        if (m_cancelled) {
            m_error = ERROR_CANCELLED;
            return false;
        }
        // WritePrinter takes at most a DWORD at a time; a slice keeps a cancel heard.
        const DWORD slice = size > 65536 ? 65536 : DWORD(size);
        DWORD written = 0;
        if (!WritePrinter(m_printer, const_cast<char*>(data), slice, &written))
            return failed();
        // A call that succeeds but takes nothing would loop for ever; it counts as a write fault.
        if (written == 0) {
            m_error = ERROR_WRITE_FAULT;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool RawPrintJob::end()
{
    if (!EndPagePrinter(m_printer) || !EndDocPrinter(m_printer))
        return failed();
    m_ended = true;
    return true;
}

void RawPrintJob::cancel()
{
    m_cancelled = true;
    // Deleting the job makes a WritePrinter that waits on the printer return.
    if (m_printer && m_job)
        SetJobW(m_printer, m_job, 0, nullptr, JOB_CONTROL_DELETE);
}

std::wstring RawPrintJob::lastErrorText() const
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, m_error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // The length counts characters without the terminator; zero means the system has no text for
    // this code.
    std::wstring result = length ? std::wstring(text, length) : std::wstring();
    if (text)
        LocalFree(text);
    // Trailing line breaks and spaces of the system's message are dropped, so it can sit inside a
    // sentence.
    while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r' || result.back() == L' '))
        result.pop_back();
    return result;
}

} // namespace kelvaro::win32
