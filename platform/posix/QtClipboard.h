/*
 * Declares the clipboard that takes images through Qt and holds no state.
 */
#pragma once

#include "platform/Clipboard.h"

namespace zepa {

class QtClipboard : public Clipboard {
public:
    void putImage(const QImage& image) override;
};

} // namespace zepa
