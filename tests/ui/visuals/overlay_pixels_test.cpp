// The measuring-information overlay's rings as pixels: the drawing of every ring, alone and all
// at once, settled and in the middle of their animations, must stay what the reference pictures
// under reference/overlay hold. The drawing is cached and batched in several ways; this is the
// guard that none of that changes what is seen. The tick rings match to the bit. A sector ring
// draws a sector that grows or shrinks as its full image cut to the current length: the cut
// edges' antialiasing may differ from a rasterised shape by a few levels, on a thin line of
// pixels, and nowhere else.
//
// AO_RECORD_REFERENCE=1 writes the pictures anew (only after checking a change of the drawing
// by eye).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <cstdlib>
#include <string>

#include "platform/core/fake_clock.h"
#include "platform/core/task.h"
#include "platform/qt/panel.h"
#include "ui/visuals/measuring_information_view.h"
#include "ui/visuals/progress_rings.h"
#include "ui/visuals/radial_sector.h"
#include "ui/visuals/radial_tick_segmented.h"
#include "ui/visuals/radial_tick_sweep.h"
#include "ui/visuals/rings_markup.h"
#include "tests/support/overlay_rings.h"

using platform::ui::Display;
using platform::ui::Element;

namespace {

QString ReferenceDir() { return QString(AO_SOURCE_DIR) + "/tests/ui/visuals/reference/overlay"; }

// Every ring of the overlay on a 1280x800 panel, driven as a measurement drives them: sectors
// added and undone, highlights, actives, hides and restores, the bars' progress, the sweep
// filling and being reset, the cursors following the shaft.
class OverlayPixels : public ::testing::TestWithParam<int> {
public:
    static constexpr int ALL = -1;

    void SetUp() override {
        RegisterRingsMarkup();
        panel.resize(1280, 800);
        panel.Style().SetBackgroundColor(QColor("#121212"));
        overlay = new MeasuringInformationUI();
        panel.Add(overlay);
        panel.show();
        rings = overlay_support::FindOverlayRings(*overlay);
    }

    // Shows only the ring of the given index (0 clock, 1 angle, 2 points, 3 sweep, 4 sectors).
    void ShowOnly(int ring) {
        Element* each[] = {overlay->Q<Element>("Clock"), rings.Angle, rings.Points, rings.Sweep, rings.Sectors};
        for (int i = 0; i < 5; ++i) {
            if (ring != ALL && i != ring) each[i]->Style().SetDisplay(Display::None);
        }
        panel.LayoutNow();
    }

    void Frame(bool drive) {
        if (drive && n % 12 == 0) {
            const bool odd = (n / 12) % 2 == 1;
            rings.Angle->AddSector(shaft);
            if (rings.Angle->SectorsCount() > 6) rings.Angle->UndoLastAddedSector(3);
            rings.Points->SetHighlight((n / 12) % 8, !odd);
            rings.Sectors->SetHighlight((n / 12) % 8, !odd);
            rings.Sectors->SetActive(((n / 12) + 3) % 8, true);
            if (odd) {
                rings.Sectors->HideSector((n / 12) % 8);
                rings.Clock->HideSector((n / 12) % 3);
            } else {
                rings.Sectors->UndoLastHiddenSector(1);
                rings.Clock->UndoLastHiddenSector(1);
            }
            rings.Points->SetActive((n / 12 + 5) % 8, true);
            rings.Clock->SetHighlight((n / 12 + 1) % 3, !odd);
            rings.Clock->SetActive((n / 12 + 2) % 3, true);
            rings.Quality->SetProgress(odd ? 0.2f : 0.9f, true);
            rings.Count->SetProgress(odd ? 0.9f : 0.3f, true);
        }
        if (drive) {
            shaft += 2.0f;
            if (n % 90 == 89) platform::Forget(rings.Sweep->ResetFill(0.3f, 32), "pixels reset");
            rings.Sweep->Fill(shaft);
            rings.Sweep->SetCursor(shaft);
            rings.Angle->SetCursor(shaft);
            rings.Points->SetCursor(shaft);
        }
        clock.Tick();
        ++n;
    }

    QImage Render() {
        QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::black);
        QPainter painter(&frame);
        panel.render(&painter);
        painter.end();
        // The rings' square and the bars above it are all that changes.
        const QRect box = overlay->WorldBound().toAlignedRect();
        const QRect ring = overlay->Q<Element>("MeasuringSector")->WorldBound().toAlignedRect();
        return frame.copy(QRect(ring.left() - 30, box.top(), ring.width() + 60, box.height()));
    }

    void Check(const QString& name, bool cutSectors) {
        const QImage now = Render();
        const QString path = ReferenceDir() + "/" + name + ".png";
        if (std::getenv("AO_RECORD_REFERENCE")) {
            QDir().mkpath(ReferenceDir());
            ASSERT_TRUE(now.save(path)) << path.toStdString();
            return;
        }
        QImage expected(path);
        ASSERT_FALSE(expected.isNull()) << "no reference picture " << path.toStdString();
        expected = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(expected.size(), now.size()) << name.toStdString();
        int differing = 0, worst = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < now.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(now.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
            for (int x = 0; x < now.width(); ++x) {
                if (a[x] == b[x]) continue;
                if (differing++ == 0) first = QPoint(x, y);
                worst = std::max({worst, std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                  std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
            }
        }
        if (differing > 0 && std::getenv("AO_GALLERY_DIR")) {
            now.save(QString(std::getenv("AO_GALLERY_DIR")) + "/" + name + "-now.png");
        }
        const auto detail = [&] {
            return name.toStdString() + ": " + std::to_string(differing) + " pixels differ, by up to " + std::to_string(worst) +
                   ", the first at " + std::to_string(first.x()) + "," + std::to_string(first.y());
        };
        if (!cutSectors) {
            EXPECT_EQ(differing, 0) << detail();
            return;
        }
        // A line along a few cut edges, not an area; and no colour change.
        EXPECT_LE(differing, now.width() * now.height() / 100) << detail();
        EXPECT_LE(worst, 64) << detail();
    }

    platform::FakeClock clock;
    platform::ui::Panel panel;
    MeasuringInformationUI* overlay = nullptr;
    overlay_support::OverlayRings rings;
    int n = 0;
    float shaft = 0;
};

const char* RingName(int ring) {
    switch (ring) {
        case 0: return "clock";
        case 1: return "angle";
        case 2: return "points";
        case 3: return "sweep";
        case 4: return "sectors";
        default: return "all";
    }
}

// The first frame, frames in the middle of growing, fading and hiding sectors (drawn both from
// cached pictures and as shapes), a sweep reset under way, and everything settled.
TEST_P(OverlayPixels, RingsDrawAsTheReferencePictures) {
    const int ring = GetParam();
    ShowOnly(ring);
    const QString prefix = RingName(ring);
    const bool cutSectors = ring == ALL || ring == 0 || ring == 4;
    struct Moment {
        int Frame;
        const char* Name;
    };
    const Moment moments[] = {{1, "first"}, {5, "growing"}, {30, "mixed"}, {97, "sweep-reset"}, {150, "late"}};
    for (const Moment& m : moments) {
        while (n < m.Frame) Frame(true);
        Check(prefix + "-" + m.Name, cutSectors);
    }
    for (int i = 0; i < 90; ++i) Frame(false);
    Check(prefix + "-settled", cutSectors);
}

// Counts what the window repaints inside one box (the panel gets every dirty region).
class RepaintedArea : public QObject {
public:
    explicit RepaintedArea(QRect box) : _box(box) {}
    qint64 Pixels = 0;
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++Paints;
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) {
                const QRect in = r.intersected(_box);
                Pixels += static_cast<qint64>(in.width()) * in.height();
            }
        }
        return false;
    }

private:
    QRect _box;
};

// The window repaints only what changed, frame by frame: what it then shows must be what
// painting the whole panel gives at that moment, in the middle of every animation and after.
// The sweep, whose changes stay near its cursor, repaints a small part of the rings' box; nothing
// is repainted while nothing changes.
TEST_P(OverlayPixels, RepaintingWhatChangedShowsTheWholePicture) {
    const int ring = GetParam();
    ShowOnly(ring);
    for (int i = 0; i < 100 && !(panel.windowHandle() && panel.windowHandle()->isExposed()); ++i) {
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(panel.windowHandle() && panel.windowHandle()->isExposed());
    QCoreApplication::processEvents();
    const QRect box = overlay->Q<Element>("MeasuringSector")->WorldBound().toAlignedRect();
    auto compare = [&](const char* when) {
        QImage whole(panel.size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::black);
        QPainter painter(&whole);
        panel.render(&painter);
        painter.end();
        const QImage shown =
            panel.screen()->grabWindow(panel.winId()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(shown.size(), whole.size()) << when;
        int differing = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < whole.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
            for (int x = 0; x < whole.width(); ++x) {
                if (a[x] != b[x] && differing++ == 0) first = QPoint(x, y);
            }
        }
        EXPECT_EQ(differing, 0) << RingName(ring) << " at frame " << n << " (" << when << "): the first at " << first.x()
                                << "," << first.y();
    };
    RepaintedArea area(box);
    panel.installEventFilter(&area);
    qint64 late = 0;
    int lateFrames = 0;
    for (int frame = 1; frame <= 150; ++frame) {
        const qint64 before = area.Pixels;
        Frame(true);
        QCoreApplication::processEvents();
        // After the sweep's reset: only its cursor and fill move.
        if (frame > 110) {
            late += area.Pixels - before;
            ++lateFrames;
        }
        if (frame % 10 == 1 || frame == 97) compare("driven");
        if (HasFatalFailure()) return;
    }
    auto animating = [&] {
        return rings.Clock->IsAnimating() || rings.Angle->IsAnimating() || rings.Points->IsAnimating() || rings.Sectors->IsAnimating();
    };
    for (int i = 0; i < 600 && (i < 90 || animating()); ++i) {
        Frame(false);
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(animating());
    compare("settled");
    const int paintsSettled = area.Paints;
    for (int i = 0; i < 10; ++i) {
        Frame(false);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(area.Paints, paintsSettled) << "repainted while nothing changed";
    if (ring == 3) {
        EXPECT_LT(late / lateFrames, static_cast<qint64>(box.width()) * box.height() / 8)
            << "the sweep repaints too much of its box for a moving cursor and fill";
    }
    panel.removeEventFilter(&area);
}

INSTANTIATE_TEST_SUITE_P(Rings, OverlayPixels, ::testing::Values(OverlayPixels::ALL, 0, 1, 2, 3, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(RingName(info.param)); });

}  // namespace
