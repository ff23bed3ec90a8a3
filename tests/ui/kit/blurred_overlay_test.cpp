/*
 * Holds the dual Kawase blur to its plan of passes and to its pixels, then drives the overlay that
 * shows a blurred snapshot of the screen. The blur tests call its static functions directly, with
 * seeded noise and flat shapes as input, and compare the result with a slow reference filter or
 * with a run in a single band. The overlay tests replace the screen with a plain red picture and
 * move a fake clock, so fades are checked by elapsed milliseconds without real waiting.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <cstring>
#include <random>
#include <string>

#include "platform/core/awaitables.h"

#include "tests/platform/qt/ui_fixture.h"
#include "tests/ui/kit/literal_kawase_blur.h"
#include "ui/kit/blurred_overlay.h"
#include "ui/kit/dual_kawase_blur.h"

using namespace platform::ui;
using ui_test::UiFixture;
using Kind = DualKawaseBlur::PassKind;

namespace {

TEST(DualKawaseBlur, TheOverlaysPassesAtQuarterSizeAndBelow) {
    const QSize screen(1280, 800);
    const QSize work(DualKawaseBlur::ScaledLength(screen.width(), 0.5f), DualKawaseBlur::ScaledLength(screen.height(), 0.5f));
    EXPECT_EQ(work, QSize(640, 400));
    // Four iterations halve 640 down to 40 and double it back. The offset grows by 0.5 a level,
    // 2.3 to 3.8 on the way down. An up pass takes the offset of the down pass that made its size
    // (80 wide: 3.3), and the last one, to 640, has no such partner and takes the base 2.3.
    const auto plan = DualKawaseBlur::Plan(work, work, 4, 2.3f);
    const std::vector<std::tuple<Kind, int, float>> expected = {
        {Kind::Down, 320, 2.3f}, {Kind::Down, 160, 2.8f}, {Kind::Down, 80, 3.3f}, {Kind::Down, 40, 3.8f},
        {Kind::Up, 80, 3.3f},    {Kind::Up, 160, 2.8f},   {Kind::Up, 320, 2.3f},  {Kind::Up, 640, 2.3f}};
    // Stops the test here on a mismatch, because the loop indexes the expected list by the plan's
    // length.
    ASSERT_EQ(plan.size(), expected.size());
    for (size_t i = 0; i < plan.size(); ++i) {
        EXPECT_EQ(plan[i].Kind, std::get<0>(expected[i])) << i;
        EXPECT_EQ(plan[i].Size.width(), std::get<1>(expected[i])) << i;
        // The height follows from the 640 x 400 shape: 320 wide gives 200, 40 wide gives 25, with
        // no remainder at any level.
        EXPECT_EQ(plan[i].Size.height(), std::get<1>(expected[i]) * 5 / 8) << i;
        EXPECT_FLOAT_EQ(plan[i].Offset, std::get<2>(expected[i])) << i;
    }
}

TEST(DualKawaseBlur, IterationsAreClampedAndTinyPicturesKeepOnePixel) {
    // Zero iterations count as one: a single down pass and the up pass back to full size.
    for (int iterations : {0, 1}) {
        const auto plan = DualKawaseBlur::Plan({64, 64}, {64, 64}, iterations, 1);
        ASSERT_EQ(plan.size(), 2u) << iterations;
        EXPECT_EQ(plan[0].Kind, Kind::Down);
        EXPECT_EQ(plan[1].Size, QSize(64, 64));
    }
    // Twelve iterations are cut to eight down passes.
    const auto many = DualKawaseBlur::Plan({640, 400}, {640, 400}, 12, 1);
    EXPECT_EQ(std::count_if(many.begin(), many.end(), [](const auto& p) { return p.Kind == Kind::Down; }), 8);
    // A width of 1 must stay 1 through the halvings, since a pass of width 0 would have no pixels
    // to sample.
    for (const auto& pass : DualKawaseBlur::Plan({1, 300}, {1, 300}, 4, 1)) EXPECT_EQ(pass.Size.width(), 1);
    // Halves round to the even neighbour, then the result is raised to at least 1: 3 gives 1.5 and
    // so 2, 5 gives 2.5 and so 2, 7 gives 3.5 and so 4, while 1 gives 0.5, which rounds to 0 and
    // becomes 1.
    const std::pair<int, int> halves[] = {{3, 2}, {5, 2}, {7, 4}, {1, 1}, {0, 1}};
    for (const auto& [length, scaled] : halves) EXPECT_EQ(DualKawaseBlur::ScaledLength(length, 0.5f), scaled) << length;
}

TEST(DualKawaseBlur, BlursAnEdgeWithoutDarkeningTheBorder) {
    QImage src(1024, 512, QImage::Format_RGB32);
    src.fill(QColor("#3D8BFF"));
    // The painter is a temporary that ends with this statement, so the drawing is finished before
    // the blur reads the picture.
    QPainter(&src).fillRect(QRect(512, 0, 512, 512), QColor("#FF5CFC"));
    // The factor 0.5 sets the working size, 512 x 256, and the result is half of that again, 256 x
    // 128. The colour edge at x = 512 therefore lands at x = 128, where the mixed pixel is read.
    const QImage out = DualKawaseBlur::Blur(src, 0.5f, 4, 2.3f);
    ASSERT_EQ(out.size(), QSize(256, 128));
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 10 && std::abs(a.green() - b.green()) < 10 && std::abs(a.blue() - b.blue()) < 10;
    };
    // Far from the edge and in the corners the colour stays; across the edge it mixes.
    EXPECT_TRUE(near(out.pixelColor(0, 0), QColor("#3D8BFF"))) << out.pixelColor(0, 0).name().toStdString();
    EXPECT_TRUE(near(out.pixelColor(255, 127), QColor("#FF5CFC")));
    EXPECT_TRUE(near(out.pixelColor(0, 127), QColor("#3D8BFF")));
    const QColor mid = out.pixelColor(128, 64);
    // Red runs from 0x3D on the left to 0xFF on the right, so a value between these bounds can
    // only come from mixing the two sides.
    EXPECT_GT(mid.red(), 0x50);
    EXPECT_LT(mid.red(), 0xF0);
}

// Noise with a few hard edges, premultiplied: every channel at most its alpha. Opaque when
// the format has no alpha.
QImage Noise(QSize size, QImage::Format format, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // Blocks of 7 x 5 pixels are opaque where their column and row numbers add up to a
            // multiple of three, which gives the hard edges. Elsewhere the alpha is random for
            // each pixel.
            const int a = format == QImage::Format_RGB32 || (x / 7 + y / 5) % 3 == 0 ? 255 : byte(rng);
            // Scaling by the alpha keeps the channel within it: with alpha 128, a byte of 255
            // gives 128 and a byte of 100 gives 50.
            const auto c = [&] { return byte(rng) * a / 255; };
            // The channels are drawn in separate declarations because these run in order. As
            // arguments of one call their order would be unspecified, and a seed could give
            // different pictures under different compilers.
            const int r = c(), g = c(), b = c();
            img.setPixel(x, y, qRgba(r, g, b, a));
        }
    }
    return img.convertToFormat(format);
}

// The largest difference of one channel between two pictures of the same size.
int LargestDifference(const QImage& a, const QImage& b) {
    // Both pictures are brought to one format of four bytes a pixel, so the byte loop compares
    // like with like. The loop runs over the first picture's size, so callers must check that the
    // sizes agree first.
    const QImage pa = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage pb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int most = 0;
    for (int y = 0; y < pa.height(); ++y) {
        const uchar* ra = pa.constScanLine(y);
        const uchar* rb = pb.constScanLine(y);
        // Counts bytes by width and not by line length, which leaves out padding at the end of a
        // row.
        for (int i = 0; i < pa.width() * 4; ++i) most = std::max(most, std::abs(int(ra[i]) - int(rb[i])));
    }
    return most;
}

// The fast passes against the filter sample by sample: the same picture up to float rounding,
// over odd sizes, one-pixel strips, translucent pixels and the formats a grab gives.
TEST(DualKawaseBlur, TheFastPassesGiveTheLiteralFiltersPicture) {
    // One blur to compare. Dst is given as a size here, not as a factor, so a case may also
    // enlarge, as 97 x 333 into 200 x 500 does.
    struct Case {
        QSize Src;
        QSize Dst;
        int Iterations;
        float Offset;
        QImage::Format Format;
    };
    const Case cases[] = {
        {{640, 400}, {320, 200}, 4, 2.3f, QImage::Format_RGB32},
        {{640, 400}, {640, 400}, 4, 2.3f, QImage::Format_ARGB32_Premultiplied},
        {{333, 97}, {166, 48}, 3, 1.7f, QImage::Format_ARGB32},
        {{97, 333}, {200, 500}, 2, 4.0f, QImage::Format_RGBA8888_Premultiplied},
        {{1, 300}, {1, 150}, 4, 2.3f, QImage::Format_RGB32},
        {{300, 1}, {150, 1}, 4, 2.3f, QImage::Format_ARGB32_Premultiplied},
        {{3, 2}, {3, 2}, 1, 0.5f, QImage::Format_ARGB32_Premultiplied},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        // A new seed for each case gives it its own noise, yet the same noise on the next run.
        const QImage src = Noise(c.Src, c.Format, seed++);
        const QImage fast = DualKawaseBlur::Blur(src, c.Dst, c.Iterations, c.Offset);
        const QImage literal = literal::KawaseBlur(src, c.Dst, c.Iterations, c.Offset);
        ASSERT_EQ(fast.size(), c.Dst) << c.Src.width() << "x" << c.Src.height();
        ASSERT_EQ(literal.size(), c.Dst);
        EXPECT_LE(LargestDifference(fast, literal), 1) << c.Src.width() << "x" << c.Src.height() << " into " << c.Dst.width() << "x"
                                                       << c.Dst.height();
    }
}

// The overlay's whole blur of a screen, whose halving skips Qt's scaled picture, against the
// literal filter over that picture (Qt's scale rounds in fixed point: one level more).
TEST(DualKawaseBlur, TheOverlaysBlurOfAScreenIsTheLiteralFilterOverItsHalf) {
    for (const QSize screen : {QSize(1280, 800), QSize(642, 402), QSize(641, 401)}) {
        const QImage snapshot = Noise(screen, QImage::Format_ARGB32_Premultiplied, 7);
        const QImage half = snapshot.scaled(DualKawaseBlur::ScaledLength(screen.width(), 0.5f), DualKawaseBlur::ScaledLength(screen.height(), 0.5f),
                                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage fast = DualKawaseBlur::Blur(snapshot, 0.5f, 4, 2.3f);
        // The target is halved by whole-number division: a 642 x 402 screen has a half of 321 x
        // 201 and a result of 160 x 100. The fast path must arrive at the same size from the
        // screen alone.
        const QImage literal = literal::KawaseBlur(half, QSize(half.width() / 2, half.height() / 2), 4, 2.3f);
        ASSERT_EQ(fast.size(), literal.size()) << screen.width();
        EXPECT_LE(LargestDifference(fast, literal), 2) << screen.width() << "x" << screen.height();
    }
}

// Bands of rows blurred side by side against one band on the calling thread: the same bytes, over
// splits that cut the passes at every kind of row (band edges inside a tap's reach, more bands
// than a small pass has rows), on noise with hard edges and on flat cards with sharp borders.
TEST(DualKawaseBlur, EverySplitOfTheRowsGivesTheSamePicture) {
    QImage cards(1280, 800, QImage::Format_ARGB32_Premultiplied);
    cards.fill(QColor("#121212"));
    {
        // The inner block ends the painter before the picture is copied into the list of screens
        // below.
        QPainter p(&cards);
        // Sixteen cards, one in each 80-pixel column, stepping through four rows: card 5 starts at
        // (403, 201) with hue 110. The last hue is 330, inside the 0 to 359 that Qt accepts.
        for (int i = 0; i < 16; ++i) p.fillRect(QRect(i * 80 + 3, (i % 4) * 200 + 1, 61, 181), QColor::fromHsv(i * 22, 200, 230));
    }
    // Gives an empty string for equal pictures and otherwise names the first differing row, so a
    // failure shows which band edge to look at. Four bytes a pixel are assumed.
    const auto firstDifference = [](const QImage& a, const QImage& b) -> std::string {
        if (a.size() != b.size() || a.format() != b.format()) return "size or format";
        for (int y = 0; y < a.height(); ++y) {
            if (std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<size_t>(a.width()) * 4) != 0) return "row " + std::to_string(y);
        }
        return "";
    };
    struct Screen {
        QImage Picture;
        const char* Name;
    };
    const Screen screens[] = {{cards, "cards"},
                              {Noise({1280, 800}, QImage::Format_ARGB32_Premultiplied, 3), "noise"},
                              {Noise({641, 401}, QImage::Format_RGB32, 4), "odd noise"}};
    for (const Screen& s : screens) {
        const QImage one = DualKawaseBlur::Blur(s.Picture, 0.5f, 4, 2.3f, 1);
        // Two null pictures would compare as equal, so a blur that returned nothing would pass the
        // loop below without this check.
        ASSERT_FALSE(one.isNull());
        for (int parts : {2, 3, 8, 64}) EXPECT_EQ(firstDifference(DualKawaseBlur::Blur(s.Picture, 0.5f, 4, 2.3f, parts), one), "") << s.Name << ", " << parts << " parts";
    }
    const QImage noise = Noise({333, 97}, QImage::Format_ARGB32, 5);
    for (const QSize dst : {QSize(166, 48), QSize(500, 200)}) {
        const QImage one = DualKawaseBlur::Blur(noise, dst, 3, 1.7f, 1);
        for (int parts : {2, 7, 64}) EXPECT_EQ(firstDifference(DualKawaseBlur::Blur(noise, dst, 3, 1.7f, parts), one), "") << dst.width() << ", " << parts << " parts";
    }
}

struct OverlayFixture : UiFixture {
    BlurredOverlay* overlay = nullptr;
    int snapshots = 0;
    void SetUp() override {
        UiFixture::SetUp();
        panel.resize(320, 200);
        overlay = Make<BlurredOverlay>();
        overlay->SetSnapshotSource([this] {
            ++snapshots;
            QImage img(320, 200, QImage::Format_RGB32);
            img.fill(Qt::red);
            return img;
        });
    }
    // An opacity that was never set reads as -1, so it cannot be mistaken for a real 0.
    float Opacity() { return overlay->Style().Opacity().value_or(-1); }
    // With no inline display value the element counts as shown, as Flex is taken for the default.
    bool Displayed() { return overlay->Style().GetDisplay().value_or(platform::ui::Display::Flex) == platform::ui::Display::Flex; }
};

TEST_F(OverlayFixture, TheSnapshotIsKeptUnderItsKey) {
    EXPECT_EQ(BlurredOverlay::Instance(), overlay);
    // The clock does not move between these calls, so the counts show that the snapshot is taken
    // and blurred within Show itself. The same key reuses it, a new key replaces it, and an empty
    // key takes a new one each time: 1, then 2, then 4.
    platform::Forget(overlay->Show("Measurement"));
    platform::Forget(overlay->Show("Measurement"));
    EXPECT_EQ(snapshots, 1);
    EXPECT_EQ(overlay->Result().size(), QSize(80, 50));
    platform::Forget(overlay->Show("ThermalGrowth"));
    EXPECT_EQ(snapshots, 2);
    EXPECT_EQ(overlay->ResultHash(), "ThermalGrowth");
    platform::Forget(overlay->Show(""));
    platform::Forget(overlay->Show(""));
    EXPECT_EQ(snapshots, 4);
}

TEST_F(OverlayFixture, FadesInAfter50msAndOutAfter140ms) {
    EXPECT_EQ(Opacity(), 0);
    EXPECT_EQ(overlay->GetPickingMode(), PickingMode::Ignore);
    auto show = overlay->Show("Measurement");
    EXPECT_TRUE(Displayed());
    // Each limit is bracketed by a step before and a step after it: 40 and 60 ms around the
    // fade-in, 130 and 150 ms around the fade-out. Removal from display falls between 630 and 670
    // ms after the hide.
    clock.Advance(40);
    EXPECT_EQ(Opacity(), 0);
    clock.Advance(20);
    EXPECT_EQ(Opacity(), 1);
    EXPECT_TRUE(show.IsCompleted());

    auto hide = overlay->Hide();
    clock.Advance(130);
    EXPECT_EQ(Opacity(), 1);
    clock.Advance(20);
    EXPECT_EQ(Opacity(), 0);
    clock.Advance(480);
    EXPECT_TRUE(Displayed());
    clock.Advance(40);
    EXPECT_FALSE(Displayed());
    EXPECT_TRUE(hide.IsCompleted());
    EXPECT_FALSE(overlay->Result().isNull());  // kept for the next show
}

TEST_F(OverlayFixture, TheLastCallWins) {
    platform::Forget(overlay->Show("Measurement"));
    clock.Advance(100);
    // A show within 140 ms of a hide: it never fades out.
    platform::Forget(overlay->Hide());
    clock.Advance(100);
    platform::Forget(overlay->Show("Measurement"));
    // Checked frame by frame, because a leftover step of the overtaken hide might change the
    // opacity for a few frames only and be gone by the end.
    for (int i = 0; i < 50; ++i) {
        clock.Tick();
        ASSERT_EQ(Opacity(), 1) << i;
    }
    EXPECT_TRUE(Displayed());
    // A hide within 50 ms of a show: it never fades in.
    platform::Forget(overlay->Hide());
    // Long enough for the hide to run out completely, so the next show starts from a hidden
    // overlay.
    clock.Advance(800);
    platform::Forget(overlay->Show("Measurement"));
    clock.Advance(20);
    platform::Forget(overlay->Hide());
    for (int i = 0; i < 50; ++i) {
        clock.Tick();
        ASSERT_EQ(Opacity(), 0) << i;
    }
}

TEST_F(OverlayFixture, WithoutASourceItBlursWhatLiesBeneathInItsPanel) {
    overlay->SetSnapshotSource({});
    auto* below = new Element();
    below->Style().SetPosition(Position::Absolute);
    below->Style().SetWidth(Length::Percent(100));
    below->Style().SetHeight(Length::Percent(100));
    below->Style().SetBackgroundColor(QColor("#99FF5A"));
    // Inserted as the first child, the element lies under the overlay. The layout must run before
    // Show, or the element would have no size yet when the panel is pictured.
    panel.Insert(0, below);
    panel.LayoutNow();
    platform::Forget(overlay->Show(""));
    // The centre of the 80 x 50 result. A blur leaves a flat colour as it is, so only small
    // rounding is allowed for.
    const QColor c = overlay->Result().pixelColor(40, 25);
    EXPECT_NEAR(c.green(), 0xFF, 8);
    EXPECT_NEAR(c.red(), 0x99, 8);
}

}  // namespace
