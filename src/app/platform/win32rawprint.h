#pragma once

// A raw job through the Windows spooler, on the Win32 API alone (no Qt), so that this file can
// be compiled and checked by any Windows compiler.

#include <atomic>
#include <cstddef>
#include <string>

namespace kelvaro::win32 {

// One job on a printer of the spooler, datatype RAW: the bytes reach the printer untouched.
// Not copyable; the job is deleted unless end() succeeded.
class RawPrintJob {
public:
    RawPrintJob() = default;
    ~RawPrintJob();
    RawPrintJob(const RawPrintJob&) = delete;
    RawPrintJob& operator=(const RawPrintJob&) = delete;

    // OpenPrinter and StartDocPrinter; false with lastError().
    bool start(const std::wstring& printer, const std::wstring& documentName);
    // WritePrinter until every byte is taken.
    bool write(const char* data, std::size_t size);
    // EndDocPrinter.
    bool end();
    // From any thread: the job is deleted and the write under way fails.
    void cancel();

    // GetLastError() of the call that failed, and the system's text for it.
    unsigned long lastError() const { return m_error; }
    std::wstring lastErrorText() const;

private:
    bool failed();

    void* m_printer = nullptr;
    unsigned long m_job = 0;
    unsigned long m_error = 0;
    bool m_ended = false;
    std::atomic<bool> m_cancelled = false;
};

} // namespace kelvaro::win32
