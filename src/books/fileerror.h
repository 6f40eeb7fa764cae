#pragma once

#include <QString>

#include <stdexcept>

namespace kelvaro {

// A file could not be written, read or replaced. message() says why in the program's own
// words, naming the file; the action ends and nothing is left under the chosen name.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace kelvaro
