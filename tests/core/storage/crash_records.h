#pragma once
// The two contents that the crash test's child process saves in turn.
#include "tests/core/storage/storage_records.h"

inline ResultMeasurementsDto CrashRecord(int variant) {
    ResultMeasurementsDto record;
    // Large enough that a save spans many write calls.
    for (int i = 0; i < 600; ++i) {
        ResultMeasurementDto r;
        r.Id = "result-" + std::to_string(variant) + "-" + std::to_string(i);
        r.VerticalOffset = 0.001f * static_cast<float>(i + variant);
        r.HorizontalOffset = -0.5f * static_cast<float>(variant);
        r.MeasurementVectorM = {1.0 * i, 2.0 * variant, 0.25};
        r.InfoHasValue = (i + variant) % 2 == 0;
        r.TimeStamp = 1700000000 + i;
        record.Results.push_back(r);
    }
    record.SelectedResultId = "result-" + std::to_string(variant) + "-7";
    record.Phase = variant;
    return record;
}
