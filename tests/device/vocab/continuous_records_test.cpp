/*
 * Checks how continuous measurement bytes become records: a single 12-byte record, a block with a
 * two-byte header before its records, and the status byte with its text. The bytes are written by
 * hand, low byte first, so each expected field can be followed back to them. Too short a record
 * throws, while too short a block comes back as a failure result.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "device/vocab/final_measure_data_package.h"
#include "device/vocab/measure_status.h"
#include "device/vocab/single_measure_data.h"

namespace {

TEST(ContinuousRecords, DecodeTheWireLayout) {
    // status 0x81, raw position 28672 - 1234, level 77, X -500, Y 866, Z 3, distance 4321
    std::vector<uint8_t> rec = {0x81, 0, 0, 77, 0x0C, 0xFE, 0x62, 0x03, 3, 0, 0xE1, 0x10};
    // The raw position counts down from 28672: 27438 is 0x6B2E, stored as 0x2E then 0x6B, and
    // 28672 - 27438 gives back 1234.
    uint16_t raw = 28672 - 1234;
    rec[1] = raw & 0xFF;
    rec[2] = raw >> 8;
    auto d = SingleMeasureData::FromBytes(rec.data(), rec.size());
    EXPECT_TRUE(d.Status.IsMaxPoints);
    EXPECT_TRUE(d.Status.IsMarkerNormal);
    EXPECT_FALSE(d.Status.IsTimeout);
    EXPECT_FALSE(d.Status.IsCentralPointInZone);
    EXPECT_EQ(d.Status.status, 0x81);
    EXPECT_EQ(d.Center, 1234);
    EXPECT_EQ(d.MLevel, 77);
    EXPECT_EQ(d.X, -500);
    EXPECT_EQ(d.Y, 866);
    EXPECT_EQ(d.Z, 3);
    EXPECT_EQ(d.Distance, 4321);
    EXPECT_THROW(SingleMeasureData::FromBytes(rec.data(), 11), std::invalid_argument);

    std::vector<uint8_t> zero(12, 0);
    EXPECT_EQ(SingleMeasureData::FromBytes(zero.data(), 12).Center, 28672);
    zero[1] = 28672 & 0xFF;
    zero[2] = 28672 >> 8;
    EXPECT_EQ(SingleMeasureData::FromBytes(zero.data(), 12).Center, 0);
    // Far beyond the detector the position stays negative instead of wrapping to the other side.
    for (auto [raw, center] : {std::pair<uint16_t, int16_t>{28673, -1}, {61440, -32768}, {65535, -32768}}) {
        // 61440 gives exactly -32768, the lowest int16_t value. 65535 would give -36863, which cut
        // to 16 bits turns into 28673, so the result is held at -32768 instead.
        zero[1] = raw & 0xFF;
        zero[2] = raw >> 8;
        EXPECT_EQ(SingleMeasureData::FromBytes(zero.data(), 12).Center, center) << raw;
    }
}

TEST(ContinuousRecords, BlockYieldsEveryWholeRecord) {
    std::vector<uint8_t> block(602, 0);
    block[0] = 7;
    block[1] = 20;  // the unit's count does not limit the records
    // The low byte of X in the last record: 2 header bytes, 49 records of 12 bytes, then 4 bytes
    // in, which is offset 594 of 602.
    block[2 + 12 * 49 + 4] = 0x2A;
    auto p = FinalMeasureDataPackage::FromBytes(block).Unwrap();
    EXPECT_EQ(p.PackageId, 7);
    EXPECT_EQ(p.DataCount, 20);
    ASSERT_EQ(p.Data.size(), 50u);
    EXPECT_EQ(p.Data[49].X, 0x2A);

    block.resize(2 + 12 * 3 + 5);  // a partial record is not read
    EXPECT_EQ(FinalMeasureDataPackage::FromBytes(block).Unwrap().Data.size(), 3u);
    // A header with nothing after it is a valid block with no records.
    EXPECT_EQ(FinalMeasureDataPackage::FromBytes({1, 0}).Unwrap().Data.size(), 0u);
    auto shortBlock = FinalMeasureDataPackage::FromBytes({1});
    ASSERT_FALSE(shortBlock.IsOk());
    EXPECT_EQ(shortBlock.AsError()->Name, "FinalMeasureDataPackage");
}

TEST(ContinuousRecords, StatusText) {
    EXPECT_EQ(MeasureStatus(0x81).ToString(),
              "MEAS_STS: 10000001 -> MAX_POINTS: True, TIMEOUT: False, CENTRAL_POSITION: False, OVERFLOW: False, "
              "MARKER_NORMAL: True");
    // The mock sets its flags without a matching raw byte, so the text shows 0 beside flags that
    // are true.
    auto mock = MeasureStatus::MockStatus(true, false);
    EXPECT_EQ(mock.ToString(),
              "MEAS_STS: 0 -> MAX_POINTS: True, TIMEOUT: False, CENTRAL_POSITION: True, OVERFLOW: False, "
              "MARKER_NORMAL: True");
    auto bits = MeasureStatus(0x74);  // bits 2, 4, 5 ignored; 6 is overflow
    EXPECT_TRUE(bits.IsOverflow);
    EXPECT_FALSE(bits.IsMaxPoints || bits.IsTimeout || bits.IsCentralPointInZone || bits.IsMarkerNormal);
}

}  // namespace
