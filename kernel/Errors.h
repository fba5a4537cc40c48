#pragma once

#include <QString>
#include <stdexcept>

namespace zepa {

// A failure that stops the running event handler and is shown in an error box.
class ZepaError : public std::runtime_error {
public:
    explicit ZepaError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// A text file that cannot be read or created.
class FileError : public ZepaError {
public:
    FileError(const QString& message, const QString& path) : ZepaError(message), path_(path) {}
    const QString& path() const { return path_; }

private:
    QString path_;
};

// A setting that must be a whole number and is not.
class ConversionError : public ZepaError {
public:
    explicit ConversionError(const QString& value)
        : ZepaError(QStringLiteral("'%1' is not a valid integer value").arg(value)), value_(value) {
    }
    const QString& value() const { return value_; }

private:
    QString value_;
};

} // namespace zepa
