#pragma once
// The results screen in a scene of the test's own, entered from a plain measurement screen, and
// a result for it to show.
#include <string>
#include <tuple>

#include "alignment/models/result_measurement.h"
#include "platform/qt/scene.h"
#include "screens/results/results_screen.h"
#include "screens/flow/screen_manager.h"
#include "tests/screens/plain_screen.h"

namespace results_test {

// Adds the screen manager, the measurement screen it starts in and the results screen drawing
// into `content`.
inline std::tuple<BasicAlignment::ScreenManager*, screens_test::PlainScreen*, ResultsScreen*> AddResultsScreen(
    platform::scene::Scene& scene, platform::ui::Element* content) {
    auto* manager = &scene.CreateObject("ScreenManager").AddComponent<BasicAlignment::ScreenManager>();
    auto* measure = &scene.CreateObject("Measure").AddComponent<screens_test::PlainScreen>(manager, AlignmentSteps::MEASURE);
    ResultsScreen::References refs;
    refs.ScreenContent = content;
    refs.MeasurementScreen = measure;
    auto* screen = &scene.CreateObject("Results").AddComponent<ResultsScreen>(manager, refs);
    manager->SetInitialState(measure);
    return {manager, measure, screen};
}

// Offsets and fissures in both planes, none of them zero.
inline ResultMeasurement ResultInBothPlanes(const std::string& id) {
    ResultMeasurement r;
    r.Id = id;
    r.HorizontalOffset = 0.12f;
    r.HorizontalFissure = -0.05f;
    r.VerticalOffset = -0.30f;
    r.VerticalFissure = 0.08f;
    r.Info = MeasurementInfo{};
    return r;
}

}  // namespace results_test
