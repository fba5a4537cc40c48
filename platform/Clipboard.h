/*
 * Lets callers put an image on the clipboard through an interface.
 */
#pragma once

#include <QImage>

namespace zepa {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void putImage(const QImage& image) = 0;
};

} // namespace zepa
