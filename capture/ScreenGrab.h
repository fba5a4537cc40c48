#pragma once

#include "platform/Screen.h"

#include <QImage>
#include <QRect>

namespace zepa {

// Copies the block `r` of the primary screen, as it is shown at this instant and without the
// pointer, into `BM`: the bitmap takes the block's size and keeps its pixel format. Every grab
// of the program goes through here.
void CaptureRect(Screen& screen, const QRect& r, QImage& BM);

// The whole primary screen, as every caller grabs it.
QRect primaryScreenRect(const Screen& screen);

} // namespace zepa
