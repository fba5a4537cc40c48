#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace zepa::fuzz {

// The input as the program would meet it in a settings or roster file that was decoded: as
// UTF-16 units, so that lone surrogates and every other unit reach the code.
inline QString asText(const std::uint8_t* data, std::size_t size) {
    return QString(reinterpret_cast<const QChar*>(data), qsizetype(size / 2));
}

// One folder for the whole run, so that the readers that take a file meet a real one.
class Scratch {
public:
    static Scratch& instance() {
        static Scratch scratch;
        return scratch;
    }
    QString host(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }
    QString path() const { return dir_.path(); }
    QString write(const QString& name, const std::uint8_t* data, std::size_t size) const {
        QFile file(host(name));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(reinterpret_cast<const char*>(data), qint64(size));
        return host(name);
    }

private:
    QTemporaryDir dir_;
};

} // namespace zepa::fuzz
