#pragma once
// The whole alignment job as the report page's data: one compact JSON text whose keys and their
// order are the contract with the page. Results, tolerances, soft-foot readings and axis anchors
// are single precision and written in their shortest float form; dimensions, thermal growth and
// foot corrections are double. Non-finite numbers are written as "NaN", "Infinity", "-Infinity".
#include <optional>
#include <string>

#include "alignment/models/result_measurement.h"
#include "alignment/models/results_measurement.h"
#include "core/storage/json_fields.h"

namespace Report {

// Values the 3D view sets: the shaft axis line's height in percent of each stand picture.
struct SceneInputs {
    float VerticalAxisAnchor = 0.0f;
    float HorizontalAxisAnchor = 0.0f;
};

class ReportData {
public:
    // Reads the job models' instances (settings, setup, tolerances, results, soft foot, units) and
    // the current translation; sets the translation's unit labels as the page shows them.
    static std::string GetReportDataJSON(const SceneInputs& scene);
    static Libraries::Json::Value Build(const SceneInputs& scene);
    // None when the result is absent.
    static std::optional<Libraries::Json::Value> GetResultData(const std::optional<ResultMeasurement>& result,
                                                               ResultsMeasurement::PhaseType phase);

    static Libraries::Json::Value Number(float value);
    static Libraries::Json::Value Number(double value);
};

}  // namespace Report
