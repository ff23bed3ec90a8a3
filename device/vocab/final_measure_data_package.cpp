/*
 * Turns one downloaded block into a package: a length check, two header bytes, then whole records
 * handed to SingleMeasureData::FromBytes. The number of records follows from the block's length,
 * not from DataCount.
 */
#include "device/vocab/final_measure_data_package.h"

#include <string>

using Libraries::AOResult;
using Libraries::FailureType;
using Libraries::MakeFailure;

AOResult<FinalMeasureDataPackage> FinalMeasureDataPackage::FromBytes(const std::vector<uint8_t>& data) {
    if (data.size() < static_cast<size_t>(MEASURE_DATA_OFFSET)) {
        return MakeFailure("FinalMeasureDataPackage",
                           "Data block too short: " + std::to_string(data.size()) + " bytes received.",
                           FailureType::Error);
    }
    FinalMeasureDataPackage package;
    package.PackageId = data[0];
    package.DataCount = data[1];
    const size_t recordBytes = static_cast<size_t>(SingleMeasureData::BYTES);
    // With 604 bytes, offsets 2 to 590 give 50 records and the last 2 bytes are ignored.
    for (size_t offset = MEASURE_DATA_OFFSET; offset + recordBytes <= data.size(); offset += recordBytes) {
        package.Data.push_back(SingleMeasureData::FromBytes(data.data() + offset, recordBytes));
    }
    return package;
}
