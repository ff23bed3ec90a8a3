#pragma once
// The dual Kawase chain written the plain way, one bilinear sample at a time, as the filter is
// defined: the reference the fast passes are held to.
#include <QImage>
#include <QSize>

namespace literal {

QImage KawaseBlur(const QImage& src, QSize dstSize, int iterations, float baseOffset);

}  // namespace literal
