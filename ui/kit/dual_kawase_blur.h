#pragma once
// The frosted-glass blur: a snapshot scaled down, then blurred by a chain of down-sampling and
// up-sampling passes of the dual Kawase filter (five taps down, eight taps up, bilinear, edges
// clamped). Runs on the CPU over small pictures: at half the screen size and below.
#include <QImage>
#include <QSize>
#include <vector>

class DualKawaseBlur {
public:
    static constexpr int MaxIterations = 8;

    enum class PassKind { Down = 0, Up = 1 };
    struct Pass {
        PassKind Kind;
        QSize Size;
        float Offset;
    };

    // A length times downscale, to the nearest integer (halves to the even one), at least 1.
    static int ScaledLength(int length, float downscale);
    // The snapshot at the blur's working size.
    static QImage FromSnapshot(const QImage& snapshot, float downscale);
    // The passes that Blur runs from a picture of srcSize into one of dstSize.
    static std::vector<Pass> Plan(QSize srcSize, QSize dstSize, int iterations, float baseOffset);
    static QImage Blur(const QImage& src, QSize dstSize, int iterations, float baseOffset);
    // Snapshot, scale and blur in one: the result has half the working size (snapshot × downscale / 2).
    static QImage Blur(const QImage& snapshot, float downscale, int iterations, float baseOffset);
    // The same two with each pass's rows split in at most `parts` bands run side by side (1: all
    // on the calling thread). Every split gives the same picture.
    static QImage Blur(const QImage& src, QSize dstSize, int iterations, float baseOffset, int parts);
    static QImage Blur(const QImage& snapshot, float downscale, int iterations, float baseOffset, int parts);
};
