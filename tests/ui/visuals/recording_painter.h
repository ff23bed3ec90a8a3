/*
 * Runs a drawing callback through a real QPainter whose engine fills a list instead of pixels.
 * Record opens the painter on a RecordingDevice; Qt reports pen and brush changes to updateState,
 * and drawPath joins the path to the pen and brush last reported. Once the painter has ended, the
 * list is copied out, and Strokes can filter it by colour.
 */
#pragma once
// A paint device that records what a Painter2D draws: every filled or stroked path with its
// colour, width and caps, so that tests read the geometry itself rather than pixels.
#include <QColor>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <memory>
#include <vector>

#include "platform/qt/painter2d.h"

namespace ui_test {

struct DrawnPath {
    QPainterPath Path;
    bool Stroked = false;  // else filled
    QColor Color;
    double Width = 0;
    Qt::PenCapStyle Cap = Qt::FlatCap;
    Qt::PenJoinStyle Join = Qt::MiterJoin;
};

class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Qt marks what changed with dirty flags, so the pen and brush are kept between calls. A
    // transform or clip is not stored: a recorded path keeps the coordinates given to drawPath.
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & QPaintEngine::DirtyPen) _pen = state.pen();
        if (state.state() & QPaintEngine::DirtyBrush) _brush = state.brush();
    }
    // A path drawn with both a pen and a brush gives two entries, the stroke first.
    void drawPath(const QPainterPath& path) override {
        if (_pen.style() != Qt::NoPen) {
            Paths.push_back({path, true, _pen.color(), _pen.widthF(), _pen.capStyle(), _pen.joinStyle()});
        }
        if (_brush.style() != Qt::NoBrush) Paths.push_back({path, false, _brush.color(), 0, Qt::FlatCap, Qt::MiterJoin});
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    Type type() const override { return QPaintEngine::User; }

    std::vector<DrawnPath> Paths;

private:
    QPen _pen;
    QBrush _brush;
};

class RecordingDevice : public QPaintDevice {
public:
    explicit RecordingDevice(int width = 2000, int height = 2000) : _w(width), _h(height) {}
    QPaintEngine* paintEngine() const override { return &_engine; }
    std::vector<DrawnPath>& Paths() { return _engine.Paths; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth: return _w;
            case PdmHeight: return _h;
            case PdmWidthMM: return _w / 4;
            case PdmHeightMM: return _h / 4;
            case PdmNumColors: return 0x7fffffff;
            case PdmDepth: return 32;
            case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    int _w, _h;
    // Mutable because paintEngine() is const yet must hand Qt a pointer it can write through.
    mutable RecordingEngine _engine;
};

// Runs draw with a painter over a fresh recording and returns what it drew.
template <class Draw>
std::vector<DrawnPath> Record(Draw&& draw) {
    RecordingDevice device;
    {
        // The inner scope ends the painter before the entries are read and before its device is
        // destroyed.
        QPainter qp(&device);
        platform::ui::Painter2D painter(qp);
        draw(painter);
    }
    return device.Paths();
}

// The stroked paths of one colour.
inline std::vector<DrawnPath> Strokes(const std::vector<DrawnPath>& all, const QColor& colour) {
    std::vector<DrawnPath> out;
    for (const auto& p : all) {
        // QColor equality is exact and includes alpha, so a near match is left out.
        if (p.Stroked && p.Color == colour) out.push_back(p);
    }
    return out;
}

}  // namespace ui_test
