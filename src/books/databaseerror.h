#pragma once

#include <QString>

#include <stdexcept>

namespace kelvaro {

// An error of the database engine during an action. The action ends where it is
// raised and the program shows message() in its standard error box.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message, int engineCode = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_engineCode(engineCode) {}
    const QString& message() const { return m_message; }
    // SQLite's extended result code, 0 when the error is the program's own.
    int engineCode() const { return m_engineCode; }
    // The file is in use by another connection or program (SQLITE_BUSY, SQLITE_LOCKED),
    // not broken: worth telling the user apart.
    bool fileBusy() const { return isBusyCode(m_engineCode); }
    static bool isBusyCode(int engineCode) { return (engineCode & 0xff) == 5 || (engineCode & 0xff) == 6; }

private:
    QString m_message;
    int m_engineCode = 0;
};

} // namespace kelvaro
