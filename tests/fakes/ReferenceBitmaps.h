/*
 * Computes a bilinear resize and a rotation of 24-bit pictures in plain double arithmetic. The
 * resize converts its input to `Bitmap24Format`, but the rotation copies three bytes per pixel
 * from the source as it stands, so its caller must pass that format already. Both leave the source
 * alone and return a new picture. Keep the order of the floating-point steps, since regrouping a
 * sum can change a byte.
 */
#pragma once

#include "bitmap/Bitmap24.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>

// The resize and the turn written down plainly, one pixel at a time, as the yardstick that
// the fast versions must match byte for byte.
namespace zepa::testing {

// Rounds halves to even without the floating-point environment's help.
inline int referenceByte(double value) {
    const double floor = std::floor(value);
    const double rest = value - floor;
    double rounded = rest > 0.5 ? floor + 1 : floor;
    // An exact half goes to the even neighbour: 2.5 has floor 2 and stays 2, while 3.5 has floor 3
    // and becomes 4.
    if (rest == 0.5) rounded = std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
    return rounded > 255 ? 255 : rounded < 0 ? 0 : int(rounded);
}

inline QImage referenceResize(const QImage& picture, int Width, int Height) {
    const QImage src = picture.convertToFormat(Bitmap24Format);
    const int SrcWidth = src.width(), SrcHeight = src.height();
    // Source pixels per target pixel. Going from 4 to 8 wide gives 0.5, so ix 3 reads at 1.5 and
    // mixes columns 1 and 2 equally.
    const double wfactor = double(SrcWidth) / Width, hfactor = double(SrcHeight) / Height;
    QImage out(Width, Height, Bitmap24Format);
    for (int iy = 0; iy < Height; ++iy) {
        for (int ix = 0; ix < Width; ++ix) {
            const double xx = ix * wfactor, yy = iy * hfactor;
            int x0 = int(std::trunc(xx)), y0 = int(std::trunc(yy));
            x0 = x0 < 0 ? 0 : x0;
            y0 = y0 < 0 ? 0 : y0;
            // In the last column or row the neighbour is the pixel itself, which keeps the read
            // inside the picture: of 4 columns, 3.5 mixes column 3 with column 3.
            const int x1 = x0 + 1 > SrcWidth - 1 ? x0 : x0 + 1;
            const int y1 = y0 + 1 > SrcHeight - 1 ? y0 : y0 + 1;
            const double xRatio1 = xx - x0, xRatio0 = 1 - xRatio1;
            const double yRatio1 = yy - y0, yRatio0 = 1 - yRatio1;
            const uchar* top = src.constScanLine(y0);
            const uchar* bottom = src.constScanLine(y1);
            uchar* dest = out.scanLine(iy);
            for (int c = 2; c >= 0; --c) { // red, green, blue
                const double upper = xRatio0 * top[3 * x0 + c] + xRatio1 * top[3 * x1 + c];
                const double lower = xRatio0 * bottom[3 * x0 + c] + xRatio1 * bottom[3 * x1 + c];
                dest[3 * ix + c] = uchar(referenceByte(upper * yRatio0 + lower * yRatio1));
            }
        }
    }
    return out;
}

// The turn written down plainly.
inline QImage referenceRotate(const QImage& src, double Angle) {
    double ra = Angle * 0.017453292519943295769;
    double SinRad = std::sin(ra), CosRad = std::cos(ra);
    const int soWidth = src.width(), soHeight = src.height();
    int Px[4] = {0, soWidth - 1, soWidth - 1, 0}, Py[4] = {0, 0, soHeight - 1, soHeight - 1};
    for (int I = 0; I < 4; ++I) {
        const double sx = Px[I], sy = Py[I];
        // Truncation goes towards zero, so negative values do not round to the nearest: -2 becomes
        // trunc(-1.5) = -1. Using floor or round here would change the size and offset of the
        // result.
        Px[I] = int(std::trunc(CosRad * sx - SinRad * sy + 0.5));
        Py[I] = int(std::trunc(SinRad * sx + CosRad * sy + 0.5));
    }
    const int PicLeft = std::min({Px[0], Px[1], Px[2], Px[3]});
    const int PicTop = std::min({Py[0], Py[1], Py[2], Py[3]});
    const int deWidth = std::max({Px[0], Px[1], Px[2], Px[3]}) - PicLeft + 1;
    const int deHeight = std::max({Py[0], Py[1], Py[2], Py[3]}) - PicTop + 1;
    QImage dest(deWidth, deHeight, Bitmap24Format);
    dest.fill(Cream);
    // Turns backwards from each target pixel to its source pixel, so the result has no holes;
    // targets that fall outside the source keep the Cream fill.
    ra = -Angle * 0.017453292519943295769;
    SinRad = std::sin(ra);
    CosRad = std::cos(ra);
    for (int iy = 0; iy < deHeight; ++iy)
        for (int ix = 0; ix < deWidth; ++ix) {
            const double X = ix + PicLeft, Y = iy + PicTop;
            const int mx = int(std::trunc(X * CosRad - Y * SinRad + 0.5));
            const int my = int(std::trunc(X * SinRad + Y * CosRad + 0.5));
            if (mx >= 0 && mx < soWidth && my >= 0 && my < soHeight)
                std::memcpy(dest.scanLine(iy) + 3 * ix, src.constScanLine(my) + 3 * mx, 3);
        }
    return dest;
}

} // namespace zepa::testing
