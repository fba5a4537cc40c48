#include "platform/posix/IconvCodec.h"

#include <QProcessEnvironment>
#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace zepa {
namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {
        // iconv_open's documented failure value is (iconv_t)-1.
        if (handle_ == reinterpret_cast<iconv_t>(-1)) // NOLINT(performance-no-int-to-ptr)
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " +
                                     to);
    }
    ~Converter() { iconv_close(handle_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as it can; returns how many input bytes to skip on a bad sequence
    // (0 at a clean end).
    size_t run(const char*& in, size_t& inLeft, QByteArray& out) {
        char buffer[4096];
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            const size_t rc = iconv(handle_, const_cast<char**>(&in), &inLeft, &outPtr, &outLeft);
            out.append(buffer, int(sizeof buffer - outLeft));
            if (rc != size_t(-1)) continue;
            if (errno == E2BIG) continue;
            return inLeft; // EILSEQ or EINVAL: the caller decides what to skip
        }
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        iconv(handle_, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, int(sizeof buffer - outLeft));
        return 0;
    }

private:
    iconv_t handle_;
};

} // namespace

IconvCodec::IconvCodec(QByteArray codePage) : codePage_(std::move(codePage)) {
    Converter probe("UTF-16LE", codePage_.constData());
}

QByteArray IconvCodec::codePageFromEnvironment() {
    const QString name =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("ZEPA_ANSI_CODEPAGE"));
    return name.isEmpty() ? QByteArray("CP932") : name.toLatin1();
}

QString IconvCodec::decode(const QByteArray& bytes) const {
    Converter converter("UTF-16LE", codePage_.constData());
    const char* in = bytes.constData();
    size_t inLeft = size_t(bytes.size());
    QByteArray out;
    while (converter.run(in, inLeft, out) > 0) {
        const char16_t replacement = 0xFFFD;
        out.append(reinterpret_cast<const char*>(&replacement), 2);
        ++in;
        --inLeft;
    }
    return QString(reinterpret_cast<const QChar*>(out.constData()), out.size() / 2);
}

QByteArray IconvCodec::encode(const QString& text) const {
    Converter converter(codePage_.constData(), "UTF-16LE");
    const char* in = reinterpret_cast<const char*>(text.utf16());
    size_t inLeft = size_t(text.size()) * 2;
    QByteArray out;
    while (converter.run(in, inLeft, out) > 0) {
        out.append('?');
        // A pair the code page cannot hold is one character; a lone half is one unit, and
        // what follows it is read again.
        const auto* units = reinterpret_cast<const char16_t*>(in);
        const bool pair =
            inLeft >= 4 && QChar::isHighSurrogate(units[0]) && QChar::isLowSurrogate(units[1]);
        const size_t skip = pair ? 4 : 2;
        in += skip;
        inLeft -= std::min(skip, inLeft);
    }
    return out;
}

} // namespace zepa
