/*
 * Keeps two result visualisers supplied with the same data and shows one of them at a time.
 * Initialize fills the type map and makes the height columns current; after that Show and Hide
 * reach the current one alone, while Apply reaches both. ChangeVisualizer looks types up in that
 * map, so it finds nothing until Initialize has run.
 */
#include "geometry/views/result_visualizer.h"

#include "platform/core/log.h"

namespace Geometry {

const char* ResultVisualizerTypeName(ResultVisualizerType type) {
    switch (type) {
        case ResultVisualizerType::HeightColumn: return "HeightColumn";
        case ResultVisualizerType::SurfaceChart: return "SurfaceChart";
    }
    return "Unknown";
}

void ResultVisualizer::Initialize() {
    _visualizers.clear();
    if (_heightColumnVisualizer) _visualizers[ResultVisualizerType::HeightColumn] = _heightColumnVisualizer;
    if (_surfaceChartVisualizer) _visualizers[ResultVisualizerType::SurfaceChart] = _surfaceChartVisualizer;
    // Without height columns there is no current visualiser, even if a surface chart exists, until
    // ChangeVisualizer selects one.
    _currentVisualizer = _heightColumnVisualizer;
    if (_heightColumnVisualizer) _heightColumnVisualizer->Initialize(*this);
    if (_surfaceChartVisualizer) _surfaceChartVisualizer->Initialize(*this);
}

void ResultVisualizer::Show() {
    if (_currentVisualizer) _currentVisualizer->Show();
}

void ResultVisualizer::Hide() {
    if (_currentVisualizer) _currentVisualizer->Hide();
}

void ResultVisualizer::Apply(const Residuals& residuals, float maxDz) {
    if (_heightColumnVisualizer) _heightColumnVisualizer->Apply(residuals, maxDz);
    if (_surfaceChartVisualizer) _surfaceChartVisualizer->Apply(residuals, maxDz);
}

void ResultVisualizer::ChangeVisualizer(ResultVisualizerType type) {
    if (_currentVisualizer && _currentVisualizer->Type() == type) return;
    auto it = _visualizers.find(type);
    if (it == _visualizers.end()) {
        platform::Log::Warning("Geometry", std::string("Visualizer of type ") + ResultVisualizerTypeName(type) +
                                               " not found.");
        return;
    }
    // The old one is hidden first, and the new one is shown even if Hide was the last call.
    if (_currentVisualizer) _currentVisualizer->Hide();
    _currentVisualizer = it->second;
    _currentVisualizer->Show();
}

// The sign counts for Acceptable and Bad alone: Acceptable with 0.02 gives AcceptableDown, with 0
// or -0.02 AcceptableUp.
platform::scene3d::Color ResultVisualizer::GetStatusColor(Tolerance::Status status, float signedValue) const {
    switch (status) {
        case Tolerance::Status::Excellent: return Excellent;
        case Tolerance::Status::Acceptable: return signedValue > 0 ? AcceptableDown : AcceptableUp;
        case Tolerance::Status::Bad: return signedValue > 0 ? BadDown : BadUp;
    }
    return {1, 1, 1, 1};
}

}  // namespace Geometry
