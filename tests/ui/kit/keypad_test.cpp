/*
 * Checks the keypad at two levels: the KeypadText functions alone, on plain strings, and a
 * DigitalPad driven by clicks in a panel. An edit in KeypadText returns no value when the key is
 * to be ignored. On the pad the keys edit the text of its label; Confirm completes that text and
 * calls the owner's callback if it is a number. The pad's fixture collects the callback values in
 * a list, so a test can also prove that nothing was confirmed.
 */
#include <gtest/gtest.h>

#include "tests/platform/qt/ui_fixture.h"
#include "ui/kit/digital_pad.h"
#include "ui/kit/keypad_text.h"

using namespace platform::ui;

namespace {

struct InputCase {
    const char* Text;
    const char* Key;
    // A key is refused once the text is longer than the limit: with 5, 12345 still takes a 6, but
    // 123456 takes nothing more.
    int Limit;
    const char* Expected;  // nullptr: the key is ignored
};

TEST(KeypadText, DigitAndPointKeys) {
    // A lone 0 is replaced by the next digit, but after a minus it stays: -0 and 5 give -05, which
    // Parse reads as -5.
    const InputCase cases[] = {
        {"", "0", 5, "0."},        {"", "5", 5, "5"},          {"", ".", 5, "."},
        {"0", "7", 5, "7"},        {"0", ".", 5, "0."},        {"0.", ".", 5, nullptr},
        {"0.", "5", 5, "0.5"},     {"12.5", ".", 5, nullptr},  {"-0", "5", 5, "-05"},
        {"12345", "6", 5, "123456"}, {"123456", "7", 5, nullptr}, {"123456", ".", 5, nullptr},
        {"1234", "5", 4, "12345"}, {"12345", "6", 4, nullptr}, {"100.1234", "5", 5, nullptr},
    };
    for (const auto& c : cases) {
        const auto got = KeypadText::Input(c.Text, c.Key, c.Limit);
        if (c.Expected) {
            // ASSERT ends the test here, since reading an empty optional in the next line would be
            // undefined.
            ASSERT_TRUE(got.has_value()) << c.Text << " + " << c.Key;
            EXPECT_EQ(*got, c.Expected) << c.Text << " + " << c.Key;
        } else {
            EXPECT_FALSE(got.has_value()) << c.Text << " + " << c.Key << " gave " << got->toStdString();
        }
    }
}

TEST(KeypadText, SignBackspaceNormaliseAndParse) {
    EXPECT_EQ(KeypadText::Sign("0"), "-0");
    EXPECT_EQ(KeypadText::Sign("-12"), "12");
    // An owner may show an explicit plus: the sign key turns it into a minus, not "-+2.00".
    EXPECT_EQ(KeypadText::Sign("+2.00"), "-2.00");
    EXPECT_FALSE(KeypadText::Sign("").has_value());
    EXPECT_EQ(KeypadText::Backspace("12"), "1");
    EXPECT_EQ(KeypadText::Backspace("1"), "");
    EXPECT_FALSE(KeypadText::Backspace("").has_value());
    EXPECT_EQ(KeypadText::Normalise(""), "0.0");
    EXPECT_EQ(KeypadText::Normalise("12."), "12.0");
    EXPECT_EQ(KeypadText::Normalise("-"), "-");

    // The whole text has to be a plain decimal: a comma, an exponent or a second sign gives no
    // number. -0.0f equals 0.0f, so the sign of -.0 is not checked.
    const std::pair<const char*, std::optional<float>> parses[] = {
        {"12.0", 12.0f}, {"-05", -5.0f}, {"+2.00", 2.0f}, {".5", 0.5f}, {"0.0", 0.0f}, {"-.0", -0.0f},
        {"-", std::nullopt}, {"", std::nullopt}, {".", std::nullopt}, {"1.2.3", std::nullopt},
        {"1e3", std::nullopt}, {"1,5", std::nullopt}, {"--1", std::nullopt},
    };
    for (const auto& [text, expected] : parses) EXPECT_EQ(KeypadText::Parse(text), expected) << text;
}

struct DigitalPadFixture : ui_test::UiFixture {
    std::vector<float> confirmed;
    DigitalPad* pad = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        panel.resize(600, 600);
        pad = new DigitalPad([this](float v) { confirmed.push_back(v); });
        panel.Add(pad);
    }
    void Press(const QString& key) {
        // A digit key's label or the key itself may take the click: both read the same caption.
        Click(pad->Q(key));
    }
    QString Text() const { return pad->InputLabel->Text(); }
};

TEST_F(DigitalPadFixture, KeysEditItsOwnLabel) {
    EXPECT_EQ(Text(), "0");
    EXPECT_EQ(pad->UnitsLabel->Text(), "mm");
    Press("Num7");
    EXPECT_EQ(Text(), "7");
    Press("Backspace");
    EXPECT_EQ(Text(), "0");  // an empty text shows 0
    Press("Num4");
    Press("Point");
    Press("Num2");
    EXPECT_EQ(Text(), "4.2");
    Press("Sign");
    EXPECT_EQ(Text(), "-4.2");
    Press("Cancel");
    EXPECT_EQ(Text(), "0");
    EXPECT_TRUE(confirmed.empty());
}

TEST_F(DigitalPadFixture, ConfirmNormalisesTheLabelAndHandsOverTheNumber) {
    pad->SetValue(QString("3."));
    Press("Confirm");
    EXPECT_EQ(Text(), "3.0");
    // The whole list is compared, so a second callback for one press would fail too.
    ASSERT_EQ(confirmed, std::vector<float>{3.0f});
    pad->SetValue(QString("+2.00"));
    Press("Sign");
    EXPECT_EQ(Text(), "-2.00");
    Press("Confirm");
    EXPECT_EQ(confirmed.back(), -2.0f);
}

TEST_F(DigitalPadFixture, ATextThatIsNoNumberConfirmsNothing) {
    pad->SetValue(QString("-"));
    Press("Confirm");
    EXPECT_TRUE(confirmed.empty());
    EXPECT_EQ(Text(), "-");
    EXPECT_TRUE(pad->Q("TextField")->ClassListContains(KeypadLayout::StyleTextError));
    // The next key clears the error and goes on from the text that was left standing.
    Press("Num1");
    EXPECT_EQ(Text(), "-1");
    EXPECT_FALSE(pad->Q("TextField")->ClassListContains(KeypadLayout::StyleTextError));
}

}  // namespace
