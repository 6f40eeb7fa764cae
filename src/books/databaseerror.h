#pragma once

#include <QString>

#include <stdexcept>

namespace kelvaro {

// An error of the database engine during an action. The action ends where it is
// raised and the program shows message() in its standard error box.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace kelvaro
