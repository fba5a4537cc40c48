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
        : ZepaError(
              QStringLiteral("「%1」は数ではありません。半角の数字で書いてください。").arg(value)),
          value_(value) {}
    // The same, for a teacher who must find it: the file, the tag's line (0 when the tag is
    // not there at all) and the tag.
    ConversionError(const QString& value, const QString& file, int line, const QString& tag)
        : ZepaError(settingsMessage(value, file, line, tag)), value_(value) {}
    const QString& value() const { return value_; }

private:
    static QString settingsMessage(const QString& value, const QString& file, int line,
                                   const QString& tag) {
        if (line == 0)
            return QStringLiteral("設定ファイル「%1」に <%2> がありません。"
                                  "<%2> と </%2> のあいだに半角の数字を書いてください。")
                .arg(file, tag);
        if (value.isEmpty())
            return QStringLiteral("設定ファイル「%1」の %2 行目：<%3> に数が書かれていません。"
                                  "半角の数字で書いてください。")
                .arg(file)
                .arg(line)
                .arg(tag);
        return QStringLiteral("設定ファイル「%1」の %2 行目：<%3> の「%4」は数ではありません。"
                              "半角の数字で書いてください。")
            .arg(file)
            .arg(line)
            .arg(tag, value);
    }
    QString value_;
};

} // namespace zepa
