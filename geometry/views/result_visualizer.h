#pragma once
// The result visualisers of the geometry result screen and their registry: the height columns
// (the default) and the surface chart share one contract, and the registry keeps the current
// one, forwards show, hide and new results, and holds the grade colours both use.
#include <map>
#include <vector>

#include "geometry/model/tolerance.h"
#include "platform/scene3d/math3d.h"

namespace Geometry {

enum class ResultVisualizerType { HeightColumn = 0, SurfaceChart = 1 };
const char* ResultVisualizerTypeName(ResultVisualizerType type);

// [row][column] deviations: measured value minus reference value.
using Residuals = std::vector<std::vector<float>>;

class ResultVisualizer;

class IResultVisualizer {
public:
    virtual ~IResultVisualizer() = default;
    virtual ResultVisualizerType Type() const = 0;
    virtual void Initialize(ResultVisualizer& resultVisualizer) = 0;
    // May go on over later frames; callers do not wait.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Apply(const Residuals& residuals, float maxDz) = 0;
};

class ResultVisualizer {
public:
    // A deviation is drawn downward when positive (Down colours) and upward when zero or
    // negative (Up colours); Excellent is one colour for both.
    platform::scene3d::Color Excellent{0, 0.8f, 0.25f, 1};
    platform::scene3d::Color AcceptableUp{1, 0.65f, 0, 1};
    platform::scene3d::Color BadUp{1, 0, 0, 1};
    platform::scene3d::Color AcceptableDown{0, 1, 1, 1};
    platform::scene3d::Color BadDown{0, 0, 1, 1};

    ResultVisualizer(IResultVisualizer* heightColumnVisualizer, IResultVisualizer* surfaceChartVisualizer)
        : _heightColumnVisualizer(heightColumnVisualizer), _surfaceChartVisualizer(surfaceChartVisualizer) {}

    void Initialize();
    void Show();
    void Hide();
    // To both visualisers, so that a switch shows the current result at once.
    void Apply(const Residuals& residuals, float maxDz);
    void ChangeVisualizer(ResultVisualizerType type);
    platform::scene3d::Color GetStatusColor(Tolerance::Status status, float signedValue) const;

    IResultVisualizer* Current() const { return _currentVisualizer; }

private:
    IResultVisualizer* _heightColumnVisualizer;
    IResultVisualizer* _surfaceChartVisualizer;
    std::map<ResultVisualizerType, IResultVisualizer*> _visualizers;
    IResultVisualizer* _currentVisualizer = nullptr;
};

}  // namespace Geometry
