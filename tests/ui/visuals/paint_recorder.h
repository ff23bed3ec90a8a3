#pragma once
// A paint device that records what a painter draws instead of rasterising it: every fill and
// stroke as a path in device coordinates with its colour and pen. Drawing code runs unchanged
// through Painter2D over a QPainter on this device.
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>
#include <vector>

#include "platform/qt/painter2d.h"

namespace ui_test {

struct PaintOp {
    bool Filled = false;    // the brush is set: a fill
    bool Stroked = false;   // the pen is set: a stroke
    QPainterPath Path;      // device coordinates
    QColor FillColor;
    QColor StrokeColor;
    double PenWidth = 0;
    Qt::PenCapStyle Cap = Qt::FlatCap;
    Qt::FillRule Rule = Qt::WindingFill;
    QRectF Bounds() const { return Path.boundingRect(); }
};

class PaintRecorder : public QPaintDevice {
public:
    PaintRecorder(int width = 400, int height = 400) : _width(width), _height(height) {}
    ~PaintRecorder() override = default;

    QPaintEngine* paintEngine() const override { return &_engine; }
    const std::vector<PaintOp>& Ops() const { return _engine.ops; }
    void Clear() { _engine.ops.clear(); }

    // Runs draw with a Painter2D over this device and returns what it drew.
    template <class F>
    const std::vector<PaintOp>& Record(F&& draw) {
        Clear();
        QPainter qp(this);
        qp.setRenderHint(QPainter::Antialiasing, true);
        platform::ui::Painter2D p(qp);
        draw(p);
        qp.end();
        return Ops();
    }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth: return _width;
            case PdmHeight: return _height;
            case PdmWidthMM: return _width * 254 / 960;
            case PdmHeightMM: return _height * 254 / 960;
            case PdmNumColors: return 0x7fffffff;
            case PdmDepth: return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return 96;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
            default: return 0;
        }
    }

private:
    struct Engine : QPaintEngine {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& s) override {
            if (s.state() & DirtyPen) pen = s.pen();
            if (s.state() & DirtyBrush) brush = s.brush();
            if (s.state() & DirtyTransform) transform = s.transform();
        }
        void drawPath(const QPainterPath& path) override {
            PaintOp op;
            op.Filled = brush.style() != Qt::NoBrush;
            op.Stroked = pen.style() != Qt::NoPen;
            op.Path = transform.map(path);
            op.FillColor = brush.color();
            op.StrokeColor = pen.color();
            op.PenWidth = pen.widthF();
            op.Cap = pen.capStyle();
            op.Rule = path.fillRule();
            ops.push_back(op);
        }
        void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
            QPainterPath path;
            if (count > 0) path.moveTo(points[0]);
            for (int i = 1; i < count; ++i) path.lineTo(points[i]);
            if (mode != PolylineMode) path.closeSubpath();
            drawPath(path);
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        Type type() const override { return QPaintEngine::User; }

        QPen pen;
        QBrush brush;
        QTransform transform;
        std::vector<PaintOp> ops;
    };
    mutable Engine _engine;
    int _width;
    int _height;
};

}  // namespace ui_test
