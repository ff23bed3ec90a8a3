/*
 * Checks how the link's records are turned into values and back, on bytes built by hand, with no
 * unit or connection involved. The decoding tests lay out a record, pass it to FromBytes and
 * compare the fields, then feed wrong sizes and expect an error result. Mock records are compared
 * with the values a real reply would decode to. Multi-byte numbers in the decoded records are low
 * byte first, while the LCD configuration is sent high byte first. The last test feeds
 * BlockGatherer piece by piece, so there the order of calls matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "device/link/block_gatherer.h"
#include "device/link/gyroscope_data.h"
#include "device/link/intermediate_measure_data.h"
#include "device/link/lcd_config.h"
#include "device/link/measure_data.h"
#include "device/vocab/unit_angle.h"

namespace DeviceLink {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes MeasureBytes(uint8_t level, uint16_t raw, int16_t x, int16_t y, int16_t z) {
    // Going through the unsigned type keeps the two's complement bits for the shifts: -1000
    // becomes 0xFC18 and is stored as 18 FC.
    auto u = [](int16_t v) { return static_cast<uint16_t>(v); };
    return {level,
            static_cast<uint8_t>(raw & 0xFF),
            static_cast<uint8_t>(raw >> 8),
            static_cast<uint8_t>(u(x) & 0xFF),
            static_cast<uint8_t>(u(x) >> 8),
            static_cast<uint8_t>(u(y) & 0xFF),
            static_cast<uint8_t>(u(y) >> 8),
            static_cast<uint8_t>(u(z) & 0xFF),
            static_cast<uint8_t>(u(z) >> 8)};
}

TEST(MeasureData, DecodesTheNineByteReply) {
    struct Case {
        uint16_t raw;
        int16_t center;
    };
    // Center = 28672 - raw; a raw value above 28672 goes negative and, far beyond the detector,
    // stops at the 16-bit minimum instead of wrapping round to the other side.
    for (const Case c : {Case{0, 28672}, Case{28672, 0}, Case{28673, -1}, Case{61440, -32768}, Case{61441, -32768},
                         Case{65535, -32768}}) {
        // 61440 is the last raw value that fits, as 28672 - 61440 = -32768. One more would be
        // -32769, which stops at the same minimum.
        auto d = MeasureData::FromBytes(MeasureBytes(0, c.raw, 0, 0, 0)).Unwrap();
        EXPECT_EQ(d.Center, c.center) << c.raw;
    }
    // 28672 - 14672 = 14000. The three signed values differ from one another, so swapped fields
    // would be noticed.
    auto d = MeasureData::FromBytes(MeasureBytes(201, 14672, -1000, 2, 32767)).Unwrap();
    EXPECT_EQ(d.MLevel, 201);
    EXPECT_EQ(d.Center, 14000);
    EXPECT_EQ(d.X(), -1000);
    EXPECT_EQ(d.Y(), 2);
    EXPECT_EQ(d.Z(), 32767);
    EXPECT_EQ(d.CosSin(), std::make_pair(int16_t{-1000}, int16_t{2}));
    const auto m = d.ToUnitMeasurement({});
    EXPECT_EQ(m.Cos, -1000);
    EXPECT_EQ(m.Sin, 2);
    // 14000 is divided by 1000 and the offset of 14 that FromMock adds is not taken off here.
    EXPECT_DOUBLE_EQ(m.LaserValue, 14.0);
}

TEST(MeasureData, RefusesEveryOtherSizeNamingTheCount) {
    // Empty input and sizes one off on either side give an error result that carries the count; a
    // longer buffer is not cut to nine bytes.
    for (size_t n : {0u, 8u, 10u, 600u}) {
        auto r = MeasureData::FromBytes(Bytes(n, 0));
        ASSERT_FALSE(r.IsOk());
        EXPECT_EQ(r.AsError()->Message,
                  "DeviceCommand: Measure result struct can only be made from 9 bytes. Bytes received " +
                      std::to_string(n));
        EXPECT_EQ(r.AsError()->Name, "BluetoothService");
    }
}

TEST(MeasureData, MockAndWith) {
    const ArvixOpticDevice aos{AoDeviceType::Aos, 0, 0};
    // Center is the floor of (position + 14) x 1000, so -14 gives 0 and 0.0005 gives 14000.5,
    // floored to 14000.
    EXPECT_EQ(MeasureData::FromMock(aos, -14.0, 0).Center, 0);
    EXPECT_EQ(MeasureData::FromMock(aos, 0.0, 0).Center, 14000);
    EXPECT_EQ(MeasureData::FromMock(aos, 0.0, 0).MLevel, 170);
    EXPECT_EQ(MeasureData::FromMock(aos, 0.0005, 0).Center, 14000);  // floored
    // Values that are not finite give 0, whereas finite ones out of range stop at the nearest
    // limit.
    EXPECT_EQ(MeasureData::FromMock(aos, std::nan(""), 0).Center, 0);
    EXPECT_EQ(MeasureData::FromMock(aos, std::numeric_limits<double>::infinity(), 0).Center, 0);
    // Beyond the 16-bit range the position saturates rather than wrapping to the other side.
    EXPECT_EQ(MeasureData::FromMock(aos, 1e12, 0).Center, 32767);
    // (-60 + 14) x 1000 = -46000 and, below, (20 + 14) x 1000 = 34000: both are outside 16 bits.
    EXPECT_EQ(MeasureData::FromMock(aos, -60.0, 0).Center, -32768);
    EXPECT_EQ(MeasureData::FromMock(aos, 20.0, 0).Center, 32767);

    const auto mock = MeasureData::FromMock(aos, 1.0, 90.0);
    const auto pair = ArvixOpticAlgorithms::ConvertDegreesToCosSin(aos, 90.0);
    EXPECT_EQ(mock.CosSin(), pair);
    EXPECT_EQ(mock.Z(), 0);

    const MeasureData base(1, 2, 3, 4, 5);
    // With returns a changed copy. Its arguments follow the constructor's order, and an empty one
    // keeps the old value.
    EXPECT_EQ(base.With(), base);
    EXPECT_EQ(base.With(10, std::nullopt, 30), MeasureData(10, 2, 30, 4, 5));
    EXPECT_EQ(base.With({}, {}, {}, 200, -7), MeasureData(1, 2, 3, 200, -7));
}

// Twelve bytes, with the level after the raw position and not in front of it as in MeasureBytes.
Bytes Record(uint8_t status, uint16_t raw, uint8_t level, int16_t x, int16_t y, int16_t z, uint16_t distance) {
    Bytes out{status, static_cast<uint8_t>(raw & 0xFF), static_cast<uint8_t>(raw >> 8), level};
    for (uint16_t v : {static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(z), distance}) {
        out.push_back(static_cast<uint8_t>(v & 0xFF));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    return out;
}

TEST(IntermediateMeasureData, DecodesFifteenBytesAndRefusesOthers) {
    // 0x81 sets the lowest and the highest bit, read below as IsMaxPoints and IsMarkerNormal. Two
    // count bytes and a command code bring the twelve bytes to fifteen.
    Bytes bytes = Record(0x81, 0, 99, -5, 6, 7, 1234);
    bytes.push_back(0x2C);  // 300 points
    bytes.push_back(0x01);
    bytes.push_back(3);
    auto d = IntermediateMeasureData::FromBytes(bytes).Unwrap();
    EXPECT_TRUE(d.LastMeasure.Status.IsMaxPoints);
    EXPECT_TRUE(d.LastMeasure.Status.IsMarkerNormal);
    EXPECT_FALSE(d.LastMeasure.Status.IsTimeout);
    EXPECT_EQ(d.LastMeasure.Center, 28672);
    EXPECT_EQ(d.LastMeasure.MLevel, 99);
    EXPECT_EQ(d.LastMeasure.X, -5);
    EXPECT_EQ(d.LastMeasure.Y, 6);
    EXPECT_EQ(d.LastMeasure.Z, 7);
    EXPECT_EQ(d.LastMeasure.Distance, 1234);
    EXPECT_EQ(d.PointsCount, 300);
    EXPECT_EQ(d.CmdCode, 3);

    for (size_t n : {0u, 14u, 16u}) {
        auto r = IntermediateMeasureData::FromBytes(Bytes(n, 0));
        ASSERT_FALSE(r.IsOk());
        EXPECT_NE(r.AsError()->Message.find("Bytes received " + std::to_string(n)), std::string::npos);
    }
}

TEST(IntermediateMeasureData, MockForDemoMode) {
    const ArvixOpticDevice aom{AoDeviceType::Aom, 2.0f, 0.0f};
    auto d = IntermediateMeasureData::FromMock(aom, 70000, 45.0, 12);
    EXPECT_TRUE(d.LastMeasure.Status.IsCentralPointInZone);
    EXPECT_TRUE(d.LastMeasure.Status.IsMarkerNormal);
    EXPECT_FALSE(d.LastMeasure.Status.IsMaxPoints || d.LastMeasure.Status.IsOverflow);
    // The raw status byte stays 0 although two flags are set, so code handling a mock must read
    // the flags and not the byte.
    EXPECT_EQ(d.LastMeasure.Status.status, 0);
    EXPECT_EQ(d.LastMeasure.CosSin(), ArvixOpticAlgorithms::ConvertDegreesToCosSin(aom, 45.0));
    // 70000 wraps to 4464 here, while MeasureData::FromMock saturates.
    EXPECT_EQ(d.LastMeasure.Center, static_cast<int16_t>(70000 - 65536));  // low 16 bits
    EXPECT_EQ(d.LastMeasure.MLevel, 0);
    EXPECT_EQ(d.PointsCount, 12);
    EXPECT_EQ(d.CmdCode, 0);
}

TEST(GyroscopeData, DecodesSignedSumsAndRefusesOtherSizes) {
    // A status byte, three 4-byte sums and a 2-byte count make 15. 10 27 00 00 is 0x2710, or
    // 10000, and 00 00 00 80 is the 32-bit minimum.
    Bytes bytes{0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0x27, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x34, 0x12};
    auto d = GyroscopeData::FromBytes(bytes).Unwrap();
    EXPECT_EQ(d.Status, 0x81);
    EXPECT_EQ(d.Xsum, -1);
    EXPECT_EQ(d.Ysum, 10000);
    EXPECT_EQ(d.Zsum, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(d.DataCount, 0x1234);

    EXPECT_EQ(GyroscopeData::FromBytes(Bytes(15, 0)).Unwrap(), GyroscopeData{});
    for (size_t n : {0u, 14u, 16u}) EXPECT_FALSE(GyroscopeData::FromBytes(Bytes(n, 0)).IsOk());
}

TEST(LCDConfig, ScalesInSinglePrecisionAndSendsHighByteFirst) {
    struct Case {
        float value;
        uint8_t hi, lo;
    };
    // Values are scaled by 100 and truncated. Positive infinity gives 0, unlike the large finite
    // 1e30, which stops at the maximum and leaves FF FF in the low 16 bits.
    const Case cases[] = {
        {1.234f, 0x00, 0x7B},  // 123.4 truncated
        {-0.5f, 0xFF, 0xCE},   // -50
        {0.0f, 0x00, 0x00},
        {std::numeric_limits<float>::infinity(), 0x00, 0x00},
        {-std::numeric_limits<float>::infinity(), 0x00, 0x00},  // saturates at the minimum: low bits 0
        {std::numeric_limits<float>::quiet_NaN(), 0x00, 0x00},
        {1e30f, 0xFF, 0xFF},   // saturates at the maximum
        {700.0f, 0x11, 0x70},  // 70000: only the low 16 bits go
    };
    for (const auto& c : cases) {
        LCDConfig config;
        config.VerticalAngle = c.value;
        const auto bytes = config.AsBytes();
        ASSERT_EQ(bytes.size(), 14u);
        // The vertical angle is the last of four 2-byte values that start at byte 2, hence bytes 8
        // and 9.
        EXPECT_EQ(bytes[8], c.hi) << c.value;
        EXPECT_EQ(bytes[9], c.lo) << c.value;
    }

    LCDConfig config;
    config.ScreenType = LCDScreenType::Charts;
    config.Reserved = 9;
    config.HorizontalOffset = 1.0f;
    config.HorizontalAngle = -1.0f;
    config.VerticalOffset = 2.5f;
    config.HorizontalOffsetTolerance = LCDTolerance::Bad;
    config.HorizontalAngleTolerance = LCDTolerance::Normal;
    config.VerticalOffsetTolerance = LCDTolerance::Good;
    config.VerticalAngleTolerance = LCDTolerance::Bad;
    // 1.0 becomes 100 (00 64), -1.0 becomes -100 (FF 9C) and 2.5 becomes 250 (00 FA). The vertical
    // angle was left unset and goes as zeros. The tolerances close the record in the order they
    // are assigned above.
    EXPECT_EQ(config.AsBytes(), (Bytes{2, 9, 0x00, 0x64, 0xFF, 0x9C, 0x00, 0xFA, 0, 0, 2, 1, 0, 2}));
}

TEST(BlockGatherer, CompletesWhenFullAndDropsWhatDoesNotFit) {
    BlockGatherer g(604);
    // Append returns true for the piece that fills the block. Three pieces of 177 make 531,
    // leaving 73 of the 604.
    EXPECT_FALSE(g.Append(Bytes(177, 1)));
    EXPECT_FALSE(g.Append(Bytes(177, 2)));
    EXPECT_FALSE(g.Append(Bytes(177, 3)));
    EXPECT_EQ(g.Count(), 531);
    // Too big for the 73 bytes left: dropped whole.
    EXPECT_FALSE(g.Append(Bytes(177, 4)));
    // A refused piece leaves the count as it was, so a piece of the right size can still complete
    // the block.
    EXPECT_EQ(g.Count(), 531);
    EXPECT_FALSE(g.IsComplete());
    EXPECT_TRUE(g.Append(Bytes(73, 5)));
    EXPECT_TRUE(g.IsComplete());
    EXPECT_EQ(g.Block().size(), 604u);
    EXPECT_EQ(g.Block()[0], 1);
    // Index 531 is the first byte after the three accepted pieces. A 5 here shows that the dropped
    // piece of 4s left nothing behind.
    EXPECT_EQ(g.Block()[531], 5);
    EXPECT_EQ(g.Block()[603], 5);
    // Nothing more is taken once complete.
    EXPECT_FALSE(g.Append(Bytes()));

    // A bare status is gathered like block data.
    BlockGatherer status(604);
    EXPECT_FALSE(status.Append({0x02, 0x02}));
    EXPECT_EQ(status.Count(), 2);
}

}  // namespace
}  // namespace DeviceLink
