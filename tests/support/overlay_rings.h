/*
 * Looks up the overlay's visual elements by name and type and hands them back as one struct of
 * plain pointers, so that a test can reach each of them directly. The lookup also changes the
 * overlay, because it adds sectors to the point ring.
 */
#pragma once
// The measuring-information overlay's rings and bars, found in its template, with the point ring
// given its eight sectors as a measurement starts them.
#include "platform/qt/element.h"
#include "ui/visuals/measuring_information_view.h"
#include "ui/visuals/progress_rings.h"
#include "ui/visuals/radial_sector.h"
#include "ui/visuals/radial_tick_segmented.h"
#include "ui/visuals/radial_tick_sweep.h"

namespace overlay_support {

struct OverlayRings {
    RadialSector* Clock = nullptr;
    RadialTickSegmented* Angle = nullptr;
    RadialTickSegmented* Points = nullptr;
    RadialTickSweep* Sweep = nullptr;
    RadialSector* Sectors = nullptr;
    SemiCircularProgressBar* Quality = nullptr;
    SemiCircularProgressBar* Count = nullptr;
};

inline OverlayRings FindOverlayRings(MeasuringInformationUI& overlay) {
    OverlayRings rings;
    // This result is dereferenced at once, so the named element has to exist; the later lookups
    // are stored unchecked.
    rings.Clock = overlay.Q<platform::ui::Element>("Clock")->Q<RadialSector>();
    rings.Angle = overlay.Q<RadialTickSegmented>("MirelAngle");
    rings.Points = overlay.Q<RadialTickSegmented>("MirelPoints");
    rings.Sweep = overlay.Q<RadialTickSweep>("MirelSpin");
    rings.Sectors = overlay.Q<RadialSector>("MirelSector");
    rings.Quality = overlay.Q<SemiCircularProgressBar>("Quality");
    rings.Count = overlay.Q<SemiCircularProgressBar>("Points");
    // Angles run 0, 45, up to 315. Calling this twice on one overlay adds them twice.
    for (int i = 0; i < 8; ++i) rings.Points->AddSector(static_cast<float>(i * 45));
    return rings;
}

}  // namespace overlay_support
