/*
 * Builds the Windows services under Q_OS_WIN and the Linux ones on every other system.
 */
#include "platformservices.h"

#ifdef Q_OS_WIN
#include "windowsplatform.h"
#else
#include "linuxplatform.h"
#endif

namespace kelvaro {

std::unique_ptr<PlatformServices> createPlatformServices()
{
#ifdef Q_OS_WIN
    return std::make_unique<WindowsPlatform>();
#else
    return std::make_unique<LinuxPlatform>();
#endif
}

} // namespace kelvaro
