/*
 * Linux side of the platform layer: the desktop folder, a .desktop launcher written there, F1 as a
 * global help key grabbed on the X11 root window, and opening help or a URL through the desktop's
 * handlers. The hot key runs on shared members. registerHelpHotKey grabs the key under four
 * lock-modifier combinations, records keycode, root and callback, sets m_grabbed and installs the
 * object as a native event filter. nativeEventFilter acts only while m_grabbed is set, and
 * releaseHelpHotKey undoes all of it, and is also called from the destructor. With no X11
 * connection, registration returns false and nothing is held.
 */
#include "linuxplatform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace kelvaro {

namespace {

constexpr std::uint32_t kKeysymF1 = 0xffbe;

// Desktop Entry "Exec" quoting: reserved characters inside double quotes get a backslash,
// and a literal percent sign is doubled so it is not read as a field code.
QString quotedExec(const QString& path)
{
    // Example: the path /opt/a"b%c becomes "/opt/a\"b%%c".
    QString quoted;
    for (QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Values of string keys escape backslashes and line breaks.
QString entryValue(const QString& text)
{
    QString escaped = text;
    // Backslashes are escaped first; the other order would double the backslash just written for
    // each line break.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return escaped;
}

xcb_connection_t* x11Connection()
{
    // nativeInterface returns null when the application is not running on the xcb platform, and so
    // does this function.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::uint8_t keycodeFor(xcb_connection_t* connection, std::uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int first = setup->min_keycode;
    // X11 keycodes lie within 8..255, so the count fits the 8-bit argument.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto cookie = xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count));
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(connection, cookie, nullptr);
    // 0 means not found to the caller; it is never a real keycode, since keycodes start at 8.
    if (!reply)
        return 0;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perKeycode = reply->keysyms_per_keycode;
    std::uint8_t found = 0;
    // Each keycode has perKeycode keysym columns, stored row after row. The first keycode with the
    // keysym in any column wins. Example: with 7 columns and first = 8, a match at k = 59 reads
    // entries 413..419 and gives keycode 67.
    for (int k = 0; k < count && !found; ++k)
        for (int i = 0; i < perKeycode; ++i)
            if (keysyms[k * perKeycode + i] == keysym) {
                found = static_cast<std::uint8_t>(first + k);
                break;
            }
    // xcb allocates replies with malloc, so they are released with free.
    std::free(reply);
    return found;
}

// F1 with no modifier; Caps Lock and Num Lock states are grabbed too, so F1 works whatever they are.
const std::vector<std::uint16_t>& grabModifiers()
{
    static const std::vector<std::uint16_t> modifiers = {
        0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
    return modifiers;
}

} // namespace

LinuxPlatform::LinuxPlatform(QString desktopFolder) : m_desktopFolder(std::move(desktopFolder)) {}

LinuxPlatform::~LinuxPlatform()
{
    releaseHelpHotKey();
}

QString LinuxPlatform::desktopFolder() const
{
    // A folder given to the constructor takes precedence over the standard desktop location.
    if (!m_desktopFolder.isEmpty())
        return m_desktopFolder;
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString LinuxPlatform::desktopEntry(const QString& executablePath)
{
    const QFileInfo program(executablePath);
    // The folder keeps a trailing slash, so the icon path is just the folder plus kelvaro.svg.
    // Exec is quoted as a command line, while Path and Icon are only escaped as string values.
    const QString folder = QDir::cleanPath(program.absolutePath()) + QLatin1Char('/');
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Version=1.0\n"
                          "Name=Kelvaro\n"
                          "Comment=快递单打印与地址簿管理\n"
                          "Exec=%1\n"
                          "Path=%2\n"
                          "Icon=%3\n"
                          "Terminal=false\n"
                          "Categories=Office;\n")
        .arg(quotedExec(program.absoluteFilePath()), entryValue(folder), entryValue(folder + QStringLiteral("kelvaro.svg")));
}

void LinuxPlatform::writeDesktopShortcut(const QString& executablePath)
{
    const QString folder = desktopFolder();
    // user-dirs naming the home folder itself as the desktop means the user has none.
    if (folder.isEmpty() || QDir(folder) == QDir::home())
        return;
    // A desktop folder not made yet (a new account) is made where the user's dirs say.
    if (!QDir().mkpath(folder))
        return;
    const QString path = QDir(folder).filePath(QStringLiteral("Kelvaro.desktop"));
    const QByteArray entry = desktopEntry(executablePath).toUtf8();
    // The result is mode 0755: owner read/write/execute, group and others read/execute.
    const QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    // The same launcher is left as it is: no new file, no new date for the desktop to notice.
    QFile existing(path);
    // The size is compared first, so a file of a different size is not read. Permissions only need
    // to include the wanted bits, so extra bits such as group write still count as the same
    // launcher.
    if (existing.open(QIODevice::ReadOnly) && existing.size() == entry.size() && existing.readAll() == entry
        && (existing.permissions() & permissions) == permissions)
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit. If a write
    // fails, commit discards the file and the old launcher stays.
    existing.close();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(entry);
    file.setPermissions(permissions);
    file.commit();
}

bool LinuxPlatform::registerHelpHotKey(QWidget*, std::function<void()> onPressed)
{
    // Releasing first means a second registration never leaves the earlier grab or filter behind.
    releaseHelpHotKey();
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return false;
    // Only the first screen's root window is used.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return false;
    const std::uint8_t keycode = keycodeFor(connection, kKeysymF1);
    if (!keycode)
        return false;

    std::vector<std::uint16_t> grabbed;
    for (std::uint16_t modifiers : grabModifiers()) {
        // The checked request lets xcb_request_check wait for the server's answer, which is an
        // error when another client already grabs that key and modifier combination. Asynchronous
        // modes keep keyboard and pointer events flowing normally during the grab.
        auto cookie = xcb_grab_key_checked(connection, 1, screen->root, modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                                           XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            std::free(error);
            // Another program holds F1: give back what was taken and run without the hot key.
            for (std::uint16_t taken : grabbed)
                xcb_ungrab_key(connection, keycode, screen->root, taken);
            xcb_flush(connection);
            return false;
        }
        // A combination is recorded only after it succeeds, so the rollback ungrabs exactly what
        // was taken.
        grabbed.push_back(modifiers);
    }
    m_keycode = keycode;
    m_root = screen->root;
    m_onHelp = std::move(onPressed);
    m_grabbed = true;
    // The filter is installed last, once every member it reads has been set.
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
}

void LinuxPlatform::releaseHelpHotKey()
{
    // Does nothing when no grab is held, so the destructor may call it after a failed or absent
    // registration.
    if (!m_grabbed)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    // Without a connection the grabs are not ungrabbed, but the state below is still reset.
    if (xcb_connection_t* connection = x11Connection()) {
        for (std::uint16_t modifiers : grabModifiers())
            xcb_ungrab_key(connection, m_keycode, m_root, modifiers);
        xcb_flush(connection);
    }
    m_grabbed = false;
    m_onHelp = nullptr;
}

bool LinuxPlatform::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // xcb_generic_event_t is the event type name Qt's xcb platform passes to native filters.
    if (!m_grabbed || eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The high bit marks events sent by another client, so masking it off lets those key presses
    // count too.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Modifiers are not compared, so F1 under any of the four grabbed combinations reaches the
    // callback.
    if (key->detail != m_keycode || key->event != m_root)
        return false;
    if (m_onHelp)
        m_onHelp();
    // Returning true stops Qt from handling the key press any further.
    return true;
}

void LinuxPlatform::openHelp(const QString& helpFile, const QString& htmlFallback)
{
    // xdg-mime prints the default handler for CHM files; a normal exit within 3 s with non-empty
    // output counts as a handler.
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                              QStringLiteral("application/vnd.ms-htmlhelp")});
    const bool answered = query.waitForFinished(3000) && query.exitStatus() == QProcess::NormalExit;
    const bool hasHandler = answered && !query.readAllStandardOutput().trimmed().isEmpty();
    // The .chm is built only where chmcmd was at hand; the pages are always there.
    const bool chmUsable = hasHandler && QFileInfo::exists(helpFile);
    // Reads as (chmUsable || no fallback) ? helpFile : htmlFallback. Example: no CHM handler and a
    // fallback given opens the fallback; an empty fallback opens helpFile even when it cannot be
    // shown.
    const QString target = chmUsable || htmlFallback.isEmpty() ? helpFile : htmlFallback;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
}

void LinuxPlatform::openUrl(const QString& url)
{
    // fromUserInput adds a scheme to a bare host name and turns a local path into a file URL.
    QDesktopServices::openUrl(QUrl::fromUserInput(url));
}

} // namespace kelvaro
