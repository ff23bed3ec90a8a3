/*
 * Checks the unit model without a link, and then the owner of the two models. Raw replies are
 * turned into values by static functions, and BindBattery and BindUnitInfo put the results on a
 * model, whose observable values Autorun and Reaction follow. The correction fields are plain
 * members, so a new correction reaches observers of the angle only when cos or sin changes. The
 * firmware major has to be set before a battery reply is bound, because it selects the conversion.
 * Devices must be initialised before its models are requested, and a second instance does not
 * displace the first.
 */
#include "device/units/device.h"

#include <gtest/gtest.h>

#include "device/units/devices.h"
#include "device/vocab/unit_angle.h"

namespace Models {
namespace {

using DeviceLink::BluetoothConnectionQulaity;
using DeviceLink::CommandStatus;

TEST(Device, FreshModelDefaults) {
    platform::Lifetime lifetime;
    Device d(&lifetime, AoDeviceType::Aos);
    EXPECT_EQ(d.Lifetime(), &lifetime);
    // A bound battery level lies between 0 and 1, so -1 cannot be confused with a reading, not
    // even with an empty battery.
    EXPECT_EQ(d.Battery(), -1.0f);
    EXPECT_EQ(d.FirmwareMajor(), 6);
    EXPECT_TRUE(d.IsNewUnit());
    EXPECT_TRUE(d.HasDistanceCheck());
    EXPECT_EQ(d.Firmware(), "");
    EXPECT_EQ(d.FormattedIDAndFirmware(), "");
    EXPECT_EQ(d.Address(), std::optional<std::string>(""));
    EXPECT_EQ(d.FormattedAddress(), "");
    EXPECT_FALSE(d.IsConnected());
    EXPECT_EQ(d.ConnectionQuality(), BluetoothConnectionQulaity::None);
    EXPECT_EQ(d.LaserQuality(), MeasurementQuality::Normal);
    EXPECT_EQ(d.LaserValue(), 0.0);
    EXPECT_DOUBLE_EQ(d.Angle(), 270.0);
    EXPECT_EQ(d.SinCosFilter.FilterLevel(), 0u);
    EXPECT_GE(d.XCorrectionsBuffer.capacity(), 6u);
    EXPECT_TRUE(d.XCorrectionsBuffer.empty());

    // A null lifetime is accepted, and the tests below that observe nothing build their models
    // this way.
    Device placeholder(nullptr, AoDeviceType::Aos);
    EXPECT_EQ(placeholder.Lifetime(), nullptr);
}

TEST(Device, FirmwareGates) {
    struct Case {
        int32_t major;
        bool isNew, distance;
    };
    // The two gates differ in shape. IsNewUnit holds from major 5 upwards, while HasDistanceCheck
    // holds for 6 alone among these majors, so 7 is a new unit without the distance check.
    for (const Case c : {Case{4, false, false}, Case{5, true, false}, Case{6, true, true}, Case{7, true, false}}) {
        Device d(nullptr, AoDeviceType::Aom);
        d.SetFirmwareMajor(c.major);
        EXPECT_EQ(d.IsNewUnit(), c.isNew) << c.major;
        EXPECT_EQ(d.HasDistanceCheck(), c.distance) << c.major;
    }
}

TEST(Device, EqualWritesNotifyNoOne) {
    platform::Lifetime lifetime;
    Device d(&lifetime, AoDeviceType::Aos);
    int runs = 0;
    platform::Autorun(lifetime, [&] {
        d.Battery();
        ++runs;
    });
    d.SetBattery(0.5f);
    d.SetBattery(0.5f);
    // One run comes from registering the reaction and one from the change from -1 to 0.5. The
    // second write of 0.5 adds none.
    EXPECT_EQ(runs, 2);
}

TEST(Device, AngleFollowsCosAndSinAndPicksUpCorrectionsWhenItRecomputes) {
    platform::Lifetime lifetime;
    Device d(&lifetime, AoDeviceType::Aos);
    std::vector<double> seen;
    platform::Autorun(lifetime, [&] { seen.push_back(d.Angle()); });

    d.SetAngle(90.0f);
    // The first entry comes from registering the reaction. Separate notifications for cos and sin
    // would make three entries, the middle one an angle computed from a new cos and an old sin.
    ASSERT_EQ(seen.size(), 2u) << "SetAngle writes the pair as one change";
    EXPECT_NEAR(seen.back(), 90.0, 0.1);

    d.AxesShift = 100.0f;  // plain value: nobody is told
    EXPECT_EQ(seen.size(), 2u);
    // Moving cos by a single step is enough to invalidate the angle. The recomputation then reads
    // the shift of 100 that was stored silently above.
    d.SetCos(static_cast<int16_t>(d.Cos() + 1));
    const auto descriptor = d.ToAODevice();
    EXPECT_EQ(descriptor.AxesShift, 100.0f);
    EXPECT_DOUBLE_EQ(seen.back(), ArvixOpticAlgorithms::ConvertDeviceInclinometerDataToDegrees(descriptor, d.Cos(), d.Sin()));

    // Descriptors are copies.
    d.OrthogonalAxesCorrection = 3.0f;
    EXPECT_EQ(descriptor.OrthogonalAxesCorrection, 0.0f);
}

TEST(Device, SetAngleIsTheInverseOfTheConversionForEachUnit) {
    for (AoDeviceType type : {AoDeviceType::Aom, AoDeviceType::Aos}) {
        Device d(nullptr, type);
        d.OrthogonalAxesCorrection = 4.0f;
        const auto expected = ArvixOpticAlgorithms::ConvertDegreesToCosSin(d.ToAODevice(), 33.0);
        d.SetAngle(33.0f);
        EXPECT_EQ(d.Cos(), expected.first);
        EXPECT_EQ(d.Sin(), expected.second);
        // The angle goes through integer cos and sin values, so the round trip is close to 33 but
        // not exact.
        EXPECT_NEAR(d.Angle(), 33.0, 0.12);
    }
}

TEST(Device, TypeAndAddressTexts) {
    Device d(nullptr, AoDeviceType::Aom);
    EXPECT_EQ(d.FormattedType(), "AOM");
    d.SetType(AoDeviceType::Both);
    EXPECT_EQ(d.FormattedType(), "BOTH");
    d.SetType(AoDeviceType::Aos);
    EXPECT_EQ(d.FormattedType(), "AOS");

    struct Case {
        std::optional<std::string> address;
        const char* formatted;
    };
    // The first two characters are dropped and colons removed, while dots stay: "6.5.3" loses "6."
    // and gives "5.3". Text shorter than two characters, empty text and an absent address all give
    // an empty string.
    const Case cases[] = {{"12:34:56:78:9A:BC", "3456789ABC"}, {"AA:BB:CC:DD:EE:FF", "BBCCDDEEFF"},
                          {std::nullopt, ""}, {"", ""}, {"A", ""}, {"6.5.3", "5.3"}};
    for (const auto& c : cases) {
        d.SetAddress(c.address);
        EXPECT_EQ(d.FormattedAddress(), c.formatted) << c.address.value_or("<none>");
    }
}

TEST(Device, LaserValueAndQualityRules) {
    // The value is (center - 14000) / 1000 in millimetres. Center 0 gives -14 and center -1 gives
    // -14.001, so the conversion itself does not clamp positions outside the detector.
    for (auto [center, mm] : {std::pair<int16_t, double>{14000, 0.0}, {0, -14.0}, {28000, 14.0}, {-1, -14.001}}) {
        EXPECT_DOUBLE_EQ(Device::LaserValueFromCenter(center), mm) << center;
    }
    struct Case {
        uint8_t status;
        MeasurementQuality quality;
    };
    // The flags are ranked. Overflow gives Alert even beside MarkerNormal; without MarkerNormal
    // the result is Unreliable, even for a central position; MarkerNormal alone gives Caution, and
    // only together with CentralPositionInZone does it give Normal.
    const Case cases[] = {
        {CommandStatus::Overflow | CommandStatus::MarkerNormal, MeasurementQuality::Alert},
        {CommandStatus::Overflow, MeasurementQuality::Alert},
        {0, MeasurementQuality::Unreliable},
        {CommandStatus::CentralPositionInZone | CommandStatus::Done, MeasurementQuality::Unreliable},
        {CommandStatus::MarkerNormal, MeasurementQuality::Caution},
        {CommandStatus::MarkerNormal | CommandStatus::CentralPositionInZone, MeasurementQuality::Normal},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Device::LaserQualityFromStatus(CommandStatus(c.status, true)), c.quality) << int(c.status);
    }
}

TEST(Device, ASpotBeyondTheDetectorIsUnreliableWhateverTheUnitSays) {
    const uint8_t normal = CommandStatus::MarkerNormal | CommandStatus::CentralPositionInZone;
    struct Case {
        int16_t center;
        uint8_t status;
        MeasurementQuality quality;
    };
    // The position is judged before the status. Centers 0 to 28672, both ends included, leave the
    // decision to the status flags; outside that range the answer is Unreliable, even with
    // Overflow, which at center 100 would give Alert.
    const Case cases[] = {
        {0, normal, MeasurementQuality::Normal},
        {28672, normal, MeasurementQuality::Normal},
        {14000, CommandStatus::MarkerNormal, MeasurementQuality::Caution},
        {-1, normal, MeasurementQuality::Unreliable},
        {-32768, normal, MeasurementQuality::Unreliable},
        {28673, normal, MeasurementQuality::Unreliable},
        {32767, CommandStatus::MarkerNormal, MeasurementQuality::Unreliable},
        {-1, CommandStatus::Overflow, MeasurementQuality::Unreliable},
        {100, CommandStatus::Overflow, MeasurementQuality::Alert},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Device::LaserQualityOf(CommandStatus(c.status, true), c.center), c.quality) << c.center;
    }
}

TEST(Device, BatteryLevels) {
    struct Case {
        float reply;
        int32_t major;
        float level;
    };
    // Major 4 replies are raw values sorted into steps: from 51243 the level is 1.0, from 49220 it
    // is 0.75, from 46523 it is 0.5, from 43152 it is 0.25, and below that 0.1. From major 5 on
    // the reply is a percentage divided by 100 and capped at 1, so 0 really gives 0 there.
    const Case cases[] = {
        {51242, 4, 0.75f}, {51243, 4, 1.0f}, {49219, 4, 0.5f}, {49220, 4, 0.75f}, {0, 4, 0.1f},
        {46522, 4, 0.25f}, {46523, 4, 0.5f}, {43151, 4, 0.1f}, {43152, 4, 0.25f},
        {51000, 4, 0.75f},  {80, 5, 0.8f},  {100, 6, 1.0f},  {0, 7, 0.0f},
        // A percentage beyond 100 is a full battery, not more than full.
        {101, 5, 1.0f}, {1000, 6, 1.0f}, {65535, 7, 1.0f}, {99, 5, 0.99f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(Device::BatteryLevel(c.reply, c.major), c.level) << c.reply;

    Device d(nullptr, AoDeviceType::Aos);
    // BindBattery converts with the model's own major. With the default of 6, the reply 51000
    // would count as a percentage and be capped at 1.0 instead of giving 0.75.
    d.SetFirmwareMajor(4);
    d.BindBattery(51000);
    EXPECT_EQ(d.Battery(), 0.75f);
}

TEST(Device, UnitInformationTexts) {
    struct FirmwareCase {
        uint8_t b0, b1;
        const char* text;
        int32_t major;
    };
    // The first byte is read as decimal digits: the leading digit is the major and the rest form
    // the second number. So 123 gives 1 and 23, and 100 gives 1 and 0. The second byte is appended
    // unchanged as the third number.
    const FirmwareCase firmware[] = {
        {65, 3, "6.5.3", 6}, {123, 0, "1.23.0", 1}, {40, 1, "4.0.1", 4},
        {99, 7, "9.9.7", 9}, {100, 7, "1.0.7", 1}, {255, 255, "2.55.255", 2},
    };
    for (const auto& c : firmware) {
        const auto v = Device::ParseFirmware(c.b0, c.b1);
        EXPECT_EQ(v.Text, c.text);
        EXPECT_EQ(v.Major, c.major);
    }

    // The first two bytes are skipped and at most ten characters are kept after them. Byte 10
    // becomes the letter A, while byte 1 passes through as it is. Input with nothing after the two
    // leading bytes gives an empty text.
    EXPECT_EQ(Device::IdentifierText({48, 48, 49, 10, 97}), "1AA");
    EXPECT_EQ(Device::IdentifierText({'A', 'O', 1}), "\x01");
    EXPECT_EQ(Device::IdentifierText({'x'}), "");
    EXPECT_EQ(Device::IdentifierText({'A', 'O', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'x', 'y'}), "0123456789");
    // Bytes above 127 are the Latin-1 characters of that code, upper-cased like the others.
    struct Latin1Case {
        uint8_t code;
        const char* text;
    };
    const Latin1Case latin1[] = {
        {0xE9, "\xC3\x89"},  // e acute -> E acute
        {0xFF, "\xC5\xB8"},  // y diaeresis -> Y diaeresis (outside Latin-1)
        {0xB5, "\xCE\x9C"},  // micro sign -> Greek capital mu
        {0xF7, "\xC3\xB7"},  // division sign stays
        {0xDF, "\xC3\x9F"},  // sharp s has no single upper-case letter
        {0xC9, "\xC3\x89"},  // already upper case
    };
    for (const auto& c : latin1) EXPECT_EQ(Device::IdentifierText({0, 0, c.code}), c.text) << int(c.code);
}

TEST(Device, BindingUnitInformation) {
    Device d(nullptr, AoDeviceType::Aom);
    auto [id, fw] = d.BindUnitInfo({65, 3}, {'A', 'O', 'a', 'b', 12});
    EXPECT_EQ(id, "ABC");
    EXPECT_EQ(fw, "6.5.3");
    EXPECT_EQ(d.Firmware(), "6.5.3");
    EXPECT_EQ(d.FirmwareMajor(), 6);
    EXPECT_EQ(d.FormattedIDAndFirmware(), "ABC (ver. 6.5.3)");
    EXPECT_EQ(d.Address(), std::optional<std::string>("6.5.3")) << "an empty address takes the firmware text";

    Device absent(nullptr, AoDeviceType::Aom);
    // An absent address is not the same as an empty one: only the empty one is filled with the
    // firmware text, so nullopt has to survive the binding.
    absent.SetAddress(std::nullopt);
    absent.BindUnitInfo({40, 0}, {});
    EXPECT_EQ(absent.Address(), std::nullopt);
    EXPECT_FALSE(absent.IsNewUnit());

    Device known(nullptr, AoDeviceType::Aos);
    known.SetAddress("12:34");
    known.BindUnitInfo({50, 0}, {});
    EXPECT_EQ(known.Address(), std::optional<std::string>("12:34"));
}

TEST(Devices, OwnsTheTwoUnitModels) {
    Devices devices;
    EXPECT_THROW(devices.AOS(), std::logic_error);
    devices.Initialize();
    EXPECT_EQ(Devices::Instance(), &devices);
    EXPECT_EQ(devices.AOS().Type(), AoDeviceType::Aos);
    EXPECT_EQ(devices.AOM().Type(), AoDeviceType::Aom);
    EXPECT_EQ(devices.AOS().Lifetime(), &devices.Lifetime());
    EXPECT_EQ(&devices.GetDevice(AoDeviceType::Aom), &devices.AOM());
    EXPECT_EQ(&devices.GetDevice(AoDeviceType::Aos), &devices.AOS());
    // Both has no model of its own and resolves to the AOS model.
    EXPECT_EQ(&devices.GetDevice(AoDeviceType::Both), &devices.AOS());

    Models::Device& aos = devices.AOS();
    // A repeated Initialize must keep the existing models, since callers hold references to them
    // such as the one taken above.
    devices.Initialize();
    EXPECT_EQ(&devices.AOS(), &aos) << "created once";

    Devices second;
    // The global slot is already taken, so the second instance ends up destroyed and Instance
    // still returns the first.
    second.Initialize();
    EXPECT_TRUE(second.IsDestroyed());
    EXPECT_EQ(Devices::Instance(), &devices);
}

TEST(Devices, ClearUnitsMainInfoResetsTheLinkFacts) {
    Devices devices;
    devices.Initialize();
    for (Models::Device* d : {&devices.AOM(), &devices.AOS()}) {
        d->SetBattery(0.5f);
        d->SetAddress("AA:BB");
        d->SetFirmware("6.5.3");
        d->SetFirmwareMajor(4);
        d->SetIsConnected(true);
        d->SetConnectionQuality(BluetoothConnectionQulaity::Good);
        d->SetFormattedIDAndFirmware("X (ver. 6.5.3)");
        d->SetCos(500);
        d->AxesShift = 3;
    }
    std::vector<AoDeviceType> order;
    platform::Lifetime watch;
    for (Models::Device* d : {&devices.AOS(), &devices.AOM()}) {
        // Observers are registered AOS first, so an AOM, AOS result reflects the order of clearing
        // and not of registration. The final false suppresses the initial call, which would
        // otherwise add entries before anything is cleared.
        platform::Reaction<float>(watch, [d] { return d->Battery(); }, [&order, d](const float&) { order.push_back(d->Type()); }, false);
    }
    devices.ClearUnitsMainInfo();
    EXPECT_EQ(order, (std::vector<AoDeviceType>{AoDeviceType::Aom, AoDeviceType::Aos}));
    for (Models::Device* d : {&devices.AOM(), &devices.AOS()}) {
        EXPECT_EQ(d->Battery(), -1.0f);
        EXPECT_EQ(d->Address(), std::optional<std::string>(""));
        EXPECT_EQ(d->Firmware(), "");
        EXPECT_EQ(d->FirmwareMajor(), 6);
        EXPECT_FALSE(d->IsConnected());
        EXPECT_EQ(d->ConnectionQuality(), BluetoothConnectionQulaity::None);
        // Clearing is partial: the identifier text, the inclinometer values and the corrections
        // survive, and only facts about the link, battery and firmware return to their defaults.
        EXPECT_EQ(d->FormattedIDAndFirmware(), "X (ver. 6.5.3)");
        EXPECT_EQ(d->Cos(), 500);
        EXPECT_EQ(d->AxesShift, 3.0f);
    }
}

}  // namespace
}  // namespace Models
