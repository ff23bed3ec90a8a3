/*
 * Checks that markup text becomes an element tree, and how attribute text is read as typed values.
 * Parse returns a result that is either a failure or a root element, which each successful test
 * takes into a unique_ptr and searches with Q. Registering a type pairs a tag name with a function
 * that copies attributes onto the new element.
 */
#include <gtest/gtest.h>

#include "core/log.h"
#include "platform/qt/markup.h"
#include "platform/qt/text_element.h"

using namespace platform::ui;

namespace {

// Records the order in which its attributes were applied, which the final values alone would not
// show.
class Probe : public Element {
public:
    std::vector<std::string> Applied;
    int Value = 1;
};

TEST(Markup, BuildsRegisteredTypesAndAppliesAttributesInTheTypesOrder) {
    Markup::Register<Probe>("Probe", [](Probe& p, const MarkupAttributes& a) {
        // The type decides the order: value before max, like the counters.
        if (auto v = a.Int("value")) {
            p.Applied.push_back("value");
            p.Value = *v;
        }
        // Has tests for presence; the value of max is not read here.
        if (a.Has("max")) p.Applied.push_back("max");
    });
    // The markup gives max before value, yet value must be applied first, because the order comes
    // from the registered function and not from the text.
    auto result = Markup::Parse(R"(<ui><Element name="box" class="a b"><Probe max="100" value="50"/><Label text="Hi"/></Element></ui>)");
    ASSERT_TRUE(result.IsOk());
    std::unique_ptr<Element> root(result.Unwrap());
    auto* box = root->Q("box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetClasses(), QStringList({"a", "b"}));
    auto* probe = root->Q<Probe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->Applied, (std::vector<std::string>{"value", "max"}));
    EXPECT_EQ(probe->Value, 50);
    EXPECT_EQ(root->Q<Label>()->Text(), "Hi");
    EXPECT_EQ(probe->Parent(), box);
}

TEST(Markup, UnknownTypesAreSkippedWithAWarningWithTheirChildren) {
    // The capture has to exist before Parse runs, or the warning would be missed.
    platform::Log::ScopedCapture log;
    auto result = Markup::Parse(R"(<ui><Nope><Label text="inside"/></Nope><Label text="after"/></ui>)");
    ASSERT_TRUE(result.IsOk());
    std::unique_ptr<Element> root(result.Unwrap());
    // The unknown element's label is dropped with it rather than moved up to the root, so one
    // child remains.
    EXPECT_EQ(root->ChildCount(), 1);
    EXPECT_EQ(root->Q<Label>()->Text(), "after");
    EXPECT_TRUE(log.Contains("Unknown element type 'Nope'"));
}

TEST(Markup, MalformedDocumentIsAFailure) {
    // The Label is not closed before the end of ui. Empty text, below, fails as well.
    auto result = Markup::Parse("<ui><Label text=\"x\"></ui>");
    EXPECT_FALSE(result.IsOk());
    EXPECT_FALSE(Markup::Parse("").IsOk());
}

TEST(MarkupAttributes, ReadTypedValues) {
    MarkupAttributes a;
    a.Set("n", " 42 ");
    a.Set("b", "True");
    a.Set("e", "text");
    a.Set("bad", "x");
    // Surrounding spaces are ignored for numbers, and "True" is accepted for a Bool despite its
    // capital. Unreadable text and a missing attribute both give an empty optional, not an
    // exception.
    EXPECT_EQ(a.Int("n"), std::optional<int>(42));
    EXPECT_EQ(a.UInt("n"), std::optional<unsigned>(42u));
    EXPECT_EQ(a.Bool("b"), std::optional<bool>(true));
    EXPECT_FALSE(a.Int("bad").has_value());
    enum class Kind { Icons, Text };
    EXPECT_EQ(a.Enum<Kind>("e", {{"Icons", Kind::Icons}, {"Text", Kind::Text}}), std::optional<Kind>(Kind::Text));
    EXPECT_FALSE(a.String("missing").has_value());
}

}  // namespace
