// Links the spooler's raw job into a tiny executable, so that the MinGW build proves the
// declarations and the library fit together.
#include "app/platform/win32rawprint.h"

int main(int argc, char** argv)
{
    if (argc > 2) {
        kelvaro::win32::RawPrintJob job;
        if (!job.start(L"Label", L"Kelvaro"))
            return int(job.lastErrorText().size() % 100) + 1;
        const char bytes[] = "PRINT 1\r\n";
        if (!job.write(bytes, sizeof bytes - 1)) {
            job.cancel();
            return 2;
        }
        return job.end() ? 0 : 3;
    }
    (void)argv;
    return 0;
}
