// Downloaded continuous-measurement blocks come from the units: decode arbitrary bytes as two
// blocks and take them into a store with arbitrary record counts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "alignment/math/both_units_measurements_soa.h"
#include "device/vocab/final_measure_data_package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Two 4-byte counts and the split byte take nine bytes; the tenth leaves at least one for the
    // blocks.
    if (size < 10) return 0;
    int32_t countM, countS;
    std::memcpy(&countM, data, 4);
    std::memcpy(&countS, data + 4, 4);
    // Shares out the size - 9 data bytes: 0 gives them all to the AOS block, 255 all to the AOM
    // block.
    const size_t split = data[8] * (size - 9) / 255;
    std::vector<uint8_t> blockM(data + 9, data + 9 + split), blockS(data + 9 + split, data + size);

    auto m = FinalMeasureDataPackage::FromBytes(blockM);
    auto s = FinalMeasureDataPackage::FromBytes(blockS);
    if (!m.IsOk() || !s.IsOk()) return 0;

    static BothUnitsMeasurementsSoA store;
    // The store outlives the call, so readings from many inputs pile up in it until Count() passes
    // 4000.
    if (!store.IsAllocated() || store.Count() > 4000) {
        store.Clear(0);
        store.EstimatedLength = 5000;
        store.Allocate();
    }
    // The counts come straight from the input, so they may be negative or disagree with the
    // records decoded.
    store.AddFinalMeasureDataPackage(m.Unwrap(), s.Unwrap(), {countM, countS});
    ArvixOpticDevice aom{AoDeviceType::Aom, 0, 0};
    auto view = store.GetUnitMeasurementsRef(aom);
    if (view && view->Count() > 0) {
        volatile double angle = view->Angle(view->Count() - 1);
        (void)angle;
    }
    return 0;
}
