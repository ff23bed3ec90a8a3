/*
 * Pins down how records become JSON text and how text becomes records again. Writing goes from
 * ToJson to Dump; reading goes through ReadText, which reports trouble in a ReadContext and is
 * strict unless told otherwise. The tests cover exact round trips, defaults for missing keys,
 * refusals with a reason and a place, and the lenient mode. The end of the file turns to two
 * helpers: the lookup of a field by its path, and the parser, which is compared with the JSON
 * library's own and tested on its key limit.
 */
#include "core/storage/json_fields.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "tests/core/storage/storage_records.h"

using namespace Libraries;

namespace {

// Gives the keys in the order the object iterates them, so comparing the result also checks the
// order of the fields.
std::vector<std::string> KeysOf(const Json::Value& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

// Takes a record through the full trip: record, JSON value, text, new record. The check inside
// does not stop the test, so a failed read still returns a record and the caller's comparison
// reports as well.
template <class T>
T ReadBack(const T& value) {
    T out{};
    Json::ReadContext ctx;
    EXPECT_TRUE(Json::ReadText(Json::Dump(Json::ToJson(value)), out, ctx)) << (ctx.Problems.empty() ? "" : ctx.Problems[0]);
    return out;
}

}  // namespace

TEST(JsonFields, RecordRoundTripsWithKeysInFieldOrderAndEnumsAsIntegers) {
    ResultMeasurementsDto results;
    ResultMeasurementDto one;
    one.Id = "a-1";
    one.VerticalOffset = 0.125f;
    one.HorizontalOffset = -3.75f;
    one.MeasurementVectorM = {1.5, 2.25, -0.5};
    one.InfoHasValue = true;
    one.TimeStamp = 1700000000123;
    // The second entry is left at its defaults, so the round trip covers untouched fields as well
    // as filled ones.
    results.Results = {one, ResultMeasurementDto{}};
    results.SelectedResultId = "a-1";
    results.LiveAlignmentShift = {0.1, 0.2, 0.3, 0.4};
    results.Phase = 1;

    auto json = Json::ToJson(results);
    EXPECT_EQ(KeysOf(json), (std::vector<std::string>{"Results", "SelectedResultId", "LiveAlignmentShift", "Phase"}));
    EXPECT_EQ(KeysOf(json["Results"][0]), (std::vector<std::string>{"Id", "VerticalOffset", "HorizontalOffset",
                                                                     "MeasurementVectorM", "InfoHasValue", "TimeStamp"}));
    EXPECT_EQ(ReadBack(results), results);

    SettingsDto settings;
    settings.unitType = TestUnits::Inch;
    auto text = Json::Dump(Json::ToJson(settings));
    // The enum is written as its number, so renumbering the enumerators would change the meaning
    // of stored files.
    EXPECT_NE(text.find("\"unitType\":1"), std::string::npos) << text;
    EXPECT_EQ(ReadBack(settings), settings);
}

TEST(JsonFields, MissingKeysKeepDefaultsAndUnknownKeysAreIgnored) {
    SettingsDto settings;
    Json::ReadContext ctx;
    ASSERT_TRUE(Json::ReadText(R"({"filterVibrationLevel": 3, "noSuchKey": {"deep": [1, 2]}, "stamp": 5})", settings, ctx));
    SettingsDto expected;
    expected.filterVibrationLevel = 3;
    expected.stamp = 5;
    EXPECT_EQ(settings, expected);

    ResultMeasurementsDto results;
    // The same context serves both reads, so the check for no problems at the end covers the two
    // of them.
    ASSERT_TRUE(Json::ReadText(R"({"Results": [{"Id": "x", "MeasurementVectorM": {"Phase": 2}}]})", results, ctx));
    ASSERT_EQ(results.Results.size(), 1u);
    EXPECT_EQ(results.Results[0].Id, "x");
    // Only the middle number was in the text; its neighbours keep their default 0. A partly filled
    // nested record is therefore completed, not refused.
    EXPECT_EQ(results.Results[0].MeasurementVectorM, (MeasurementVectorDto{0, 2, 0}));
    EXPECT_EQ(results.LiveAlignmentShift, (std::vector<double>{0, 0, 0, 0}));
    EXPECT_TRUE(ctx.Problems.empty());
}

TEST(JsonFields, FloatsReadBackToTheSame32BitValue) {
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 0.1f,
                                 1.0f / 3.0f,
                                 1500.0f,
                                 -273.15f,
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::lowest(),
                                 std::numeric_limits<float>::epsilon(),
                                 // The shortest decimals of these two miss them when rounded through a double.
                                 std::bit_cast<float>(0x15ae43fdu),
                                 std::bit_cast<float>(0x95ae43fdu)};
    std::mt19937 random(1234);
    for (int i = 0; i < 200000; ++i) {
        // Random bit patterns spread over all exponents, which random decimals would not do. The
        // seed is fixed, so a failure can be repeated. NaN and infinity are left out because they
        // are written as null and cannot come back as the same bits.
        float f = std::bit_cast<float>(static_cast<uint32_t>(random()));
        if (std::isfinite(f)) values.push_back(f);
    }
    SoftFootDto record;
    record.Feet = values;
    auto back = ReadBack(record);
    ASSERT_EQ(back.Feet.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        // Compares bits and not values, because 0.0f == -0.0f would hide a lost sign.
        ASSERT_EQ(std::bit_cast<uint32_t>(back.Feet[i]), std::bit_cast<uint32_t>(values[i])) << "value " << values[i];
    }
    // And they stay readable: 0.1f is written as 0.1, not as its double expansion.
    record.Feet = {0.1f, 1500.0f};
    EXPECT_EQ(Json::Dump(Json::ToJson(record)), R"({"Feet":[0.1,1500.0]})");
}

TEST(JsonFields, NonFiniteValuesAreWrittenAsNullAndReadAsNotANumber) {
    SoftFootDto record;
    record.Feet = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 2.0f};
    auto text = Json::Dump(Json::ToJson(record));
    EXPECT_EQ(text, R"({"Feet":[null,null,2.0]})");
    // Infinity also returns as NaN, since null does not say which of the two it was. The elements
    // are checked one by one because NaN is not equal to itself.
    auto back = ReadBack(record);
    ASSERT_EQ(back.Feet.size(), 3u);
    EXPECT_TRUE(std::isnan(back.Feet[0]));
    EXPECT_TRUE(std::isnan(back.Feet[1]));
    EXPECT_EQ(back.Feet[2], 2.0f);
}

TEST(JsonFields, IntegersReadExactlyAndWholeFloatsAreAccepted) {
    SettingsDto settings;
    Json::ReadContext ctx;
    // The numbers sit on the edges: 4294967295 is 2^32 - 1, the largest unsigned 32-bit value, and
    // the stamp is -2^63, the smallest signed 64-bit one. 2.0 is taken for an integer field
    // because it has no fraction.
    ASSERT_TRUE(Json::ReadText(R"({"filterVibrationLevel": 4294967295, "mirelSpinDataFilter": 2.0,
                                   "stamp": -9223372036854775808, "unitType": 1})",
                               settings, ctx));
    EXPECT_EQ(settings.filterVibrationLevel, 4294967295u);
    EXPECT_EQ(settings.mirelSpinDataFilter, 2);
    EXPECT_EQ(settings.stamp, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(settings.unitType, TestUnits::Inch);
}

TEST(JsonFields, BadInputIsRefusedWithAReason) {
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    // Each reason is only a part of the expected message, so wording around it may change. The
    // last rows differ in where the number stops fitting: 1e999 is too large even for a double,
    // while 1e39 fits a double but exceeds the largest float, about 3.4e38. The nested lists sit
    // under an unknown key, so the depth limit also holds for content that would be ignored.
    const std::vector<Case> cases = {
        {"empty", "", "not JSON"},
        {"truncated", R"({"unitType": 1, "savedAddr)", "not JSON"},
        {"garbage", "\x01\xff\xfe binary", "not JSON"},
        {"NaN literal", R"({"methodSettingsPollingIntervalSeconds": NaN})", "not JSON"},
        {"root is a list", "[1, 2]", "expected an object"},
        {"root is a number", "42", "expected an object"},
        {"text for an enum", R"({"unitType": "Inch"})", "expected an integer"},
        {"fraction for an integer", R"({"stamp": 1.5})", "expected an integer"},
        {"number for a boolean", R"({"useDevLog": 1})", "expected a boolean"},
        {"null for a text", R"({"lastAlignmentDate": null})", "expected a text"},
        {"object for a list", R"({"savedAddresses": {"0": "a"}})", "expected a list"},
        {"wrong type in a list", R"({"savedAddresses": ["a", 7]})", "savedAddresses[1]: expected a text"},
        {"too big for 8 bits", R"({"mirelSpinDataFilter": 256})", "out of range"},
        {"negative for unsigned", R"({"filterVibrationLevel": -1})", "out of range"},
        {"too big for 64 bits", R"({"stamp": 123456789012345678901234567890})", "out of range"},
        {"overflowing literal", R"({"methodSettingsPollingIntervalSeconds": 1e999})", "number overflow"},
        {"too big for a float", R"({"methodSettingsPollingIntervalSeconds": 1e39})", "out of range"},
        {"deep nesting", R"({"noSuchKey": )" + std::string(200, '[') + std::string(200, ']') + "}", "nested deeper"},
    };
    for (const auto& c : cases) {
        // Record and context are new for each row, so a problem or a value from one case cannot
        // leak into the next.
        SettingsDto settings;
        settings.lastAlignmentDate = "kept";
        Json::ReadContext ctx;
        EXPECT_FALSE(Json::ReadText(c.text, settings, ctx)) << c.name;
        // Has to stop the test, since front() on an empty list is undefined.
        ASSERT_FALSE(ctx.Problems.empty()) << c.name;
        EXPECT_NE(ctx.Problems.front().find(c.reason), std::string::npos) << c.name << ": " << ctx.Problems.front();
        EXPECT_EQ(settings.lastAlignmentDate, "kept") << c.name << ": a refused read leaves the record as it was";
    }
}

TEST(JsonFields, NestedRecordProblemsNameTheirPlace) {
    ResultMeasurementsDto results;
    Json::ReadContext ctx;
    // The first item is an empty object and reads without a problem, so the error belongs to the
    // second, index 1. In the reported place, brackets hold a list index counted from 0 and dots
    // separate field names.
    EXPECT_FALSE(Json::ReadText(R"({"Results": [{}, {"MeasurementVectorM": {"Shift": "x"}}]})", results, ctx));
    ASSERT_FALSE(ctx.Problems.empty());
    EXPECT_EQ(ctx.Problems.front(), "Results[1].MeasurementVectorM.Shift: expected a number, found string");
}

TEST(JsonFields, LenientReadKeepsTheDefaultOfEachBadFieldOnly) {
    SettingsDto settings;
    Json::ReadContext ctx;
    // Must be set before the read. A bad field is then noted and skipped, and the read as a whole
    // still succeeds.
    ctx.Strict = false;
    ASSERT_TRUE(Json::ReadText(R"({"unitType": "x", "filterVibrationLevel": 7, "savedAddresses": [1], "stamp": 3})",
                               settings, ctx));
    SettingsDto expected;
    expected.filterVibrationLevel = 7;
    expected.stamp = 3;
    EXPECT_EQ(settings, expected);
    // One problem is for the enum and one for the list. The single bad item costs the whole list,
    // which stays at its default, while the good fields 7 and 3 are taken.
    EXPECT_EQ(ctx.Problems.size(), 2u);
}

TEST(JsonFields, InvalidUtf8InATextIsWrittenWithoutThrowing) {
    SettingsDto settings;
    // The bytes 0xff and 0xfe cannot occur in valid UTF-8.
    settings.lastAlignmentDate = "bad \xff\xfe byte";
    std::string text;
    ASSERT_NO_THROW(text = Json::Dump(Json::ToJson(settings)));
    SettingsDto back;
    Json::ReadContext ctx;
    EXPECT_TRUE(Json::ReadText(text, back, ctx));
    // Only the four characters before the bad bytes are compared, which leaves open what is
    // written in place of those bytes.
    EXPECT_EQ(back.lastAlignmentDate.substr(0, 4), "bad ");
}

TEST(FieldPath, FindsFieldsByExactNames) {
    ResultMeasurementsDto results;
    results.SelectedResultId = "sel";
    results.Results = {ResultMeasurementDto{}};
    struct Case {
        std::vector<std::string> path;
        bool found;
    };
    // The names must match in case, and a path must end at a field: "Phase" is a number, so there
    // is nothing below it to find.
    const std::vector<Case> cases = {
        {{"SelectedResultId"}, true},  {{"selectedResultId"}, false}, {{""}, false},
        {{"Phase", "x"}, false},       {{"NoSuch"}, false},           {{"Results"}, true},
        {{"Results", "Id"}, false},  // a list is not walked into
    };
    for (const auto& c : cases) {
        bool found = Fields::VisitPath(results, c.path, [](const auto&) {});
        EXPECT_EQ(found, c.found) << (c.path.empty() ? "" : c.path[0]);
    }
    std::string text;
    // The path is known only at run time, so the callback is compiled for every field type it
    // might meet. The constexpr test removes the assignment for types such as lists, which could
    // not be assigned to a string.
    Fields::VisitPath(results, std::vector<std::string>{"SelectedResultId"}, [&](const auto& field) {
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>) text = field;
    });
    EXPECT_EQ(text, "sel");
}

TEST(JsonParse, BuildsTheSameDocumentAsTheLibrarysParser) {
    // 18446744073709551615 is 2^64 - 1 and fits only an unsigned 64-bit number. For repeated keys,
    // {"a":1,"b":2,"a":3} must become {"a":3,"b":2}; the longer object repeats this with ten keys
    // and with values that change their type.
    const std::vector<std::string> texts = {
        "null", "true", "-12", "18446744073709551615", "1.5e-3", R"("a\u00e9\n")", "[]", "{}",
        R"({"b":1,"a":[1,{"c":null,"d":[[],{}]}],"e":"x"})",
        // A repeated key keeps its first place and its last value.
        R"({"a":1,"b":2,"a":3})",
        R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k1":"again","k0":[0]})",
        R"([{"x":1,"x":2},{"x":3}])",
    };
    for (const auto& text : texts) {
        Json::Value built;
        Json::ReadContext ctx;
        ASSERT_TRUE(Json::Parse(text, built, ctx)) << text;
        const auto expected = Json::Value::parse(text);
        EXPECT_EQ(built, expected) << text;
        // The written text shows the order of the keys and the form of the numbers, as a second
        // check beside the comparison of values.
        EXPECT_EQ(built.dump(), expected.dump()) << text << ": key order";
    }
}

TEST(JsonParse, AnObjectWithMoreKeysThanTakenIsRefusedWhileReading) {
    std::string text = "{";
    // Builds {"k0":0,"k1":1, and so on up to k19; the first key goes without a comma.
    for (int i = 0; i < 20; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    text += "}";
    Json::ParseLimits limits;
    // The limit is inclusive: 20 keys pass at 20 and are refused at 19.
    limits.MaxObjectKeys = 20;
    Json::Value document;
    Json::ReadContext ok;
    EXPECT_TRUE(Json::Parse(text, document, ok, limits));
    EXPECT_EQ(document.size(), 20u);
    limits.MaxObjectKeys = 19;
    Json::ReadContext refused;
    EXPECT_FALSE(Json::Parse(text, document, refused, limits));
    // The refused read has a context of its own, so exactly one problem means that the reading
    // stopped at the first key too many.
    ASSERT_EQ(refused.Problems.size(), 1u);
    EXPECT_NE(refused.Problems[0].find("more than 19 keys"), std::string::npos) << refused.Problems[0];
}
