#pragma once
// The geometry models with the grid view's scene content and view on the fake clock, without
// rendering.
#include <functional>
#include <memory>

#include "geometry/views/flatness_scene.h"
#include "geometry/views/flatness_view.h"
#include "platform/scene3d/scene.h"
#include "tests/geometry/model/geometry_models_fixture.h"

namespace GeometryTesting {

struct FlatnessViewRig : GeometryModels {
    platform::scene3d::Scene scene;
    std::unique_ptr<Geometry::FlatnessScene> content = Geometry::FlatnessScene::Build(scene);
    Geometry::FlatnessView view;

    // tune may change the content and the parts before the view starts.
    explicit FlatnessViewRig(const std::function<void(Geometry::FlatnessScene&, Geometry::FlatnessView::SceneParts&)>&
                                 tune = {})
        : view(scene, Parts(tune), setup, measurement, result) {
        setup.Initialize();
        measurement.Initialize();
        tolerance.Initialize();
        result.Initialize();
        view.Initialize();
    }

    platform::scene3d::Vec3 At(int x, int y) const { return view.GetPointPosition({x, y}); }

private:
    Geometry::FlatnessView::SceneParts Parts(
        const std::function<void(Geometry::FlatnessScene&, Geometry::FlatnessView::SceneParts&)>& tune) {
        Geometry::FlatnessView::SceneParts parts = content->Parts();
        if (tune) tune(*content, parts);
        return parts;
    }
};

}  // namespace GeometryTesting
