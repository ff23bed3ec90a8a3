/*
 * Checks style handling as plain text and value functions, with no widget and no frame clock. One
 * group feeds small style sheets to Translate and searches the Qt style sheet it returns for
 * fragments, so these tests pin spelling, quoting and spacing but leave the order of declarations
 * open. The other group checks how single values, times and transition lists become typed values.
 * The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "platform/qt/style_sheet.h"
#include "platform/qt/style_types.h"

using namespace platform::ui;

namespace {

// Qt's ~= operator matches a whole word in a list, so .a.b becomes two attribute tests that must
// both hold. The id, the > and the comma pass through, while :active and :disabled turn into tests
// of aoPressed and aoDisabled.
TEST(StyleSheetTranslate, ClassSelectorsBecomeAttributeSelectors) {
    const QString qss = StyleSheet::Translate(".a.b > #n .c:active, .d:disabled { color: #fff; }");
    EXPECT_TRUE(qss.contains(R"([class~="a"][class~="b"] > #n [class~="c"][aoPressed="true"], [class~="d"][aoDisabled="true"] {)"))
        << qss.toStdString();
    EXPECT_TRUE(qss.contains("color: #fff;"));
}

TEST(StyleSheetTranslate, OwnPropertiesBecomeQuotedQProperties) {
    // The two margin values expand as in CSS: 1px goes to top and bottom, 2px to right and left.
    const QString qss = StyleSheet::Translate(".a { width: 50%; margin: 1px 2px; translate: -130px 0; opacity: 0.5; }");
    for (const char* expected :
         {R"(qproperty-aoWidth: "50%")", R"(qproperty-aoMarginTop: "1px")", R"(qproperty-aoMarginRight: "2px")",
          R"(qproperty-aoMarginBottom: "1px")", R"(qproperty-aoMarginLeft: "2px")", R"(qproperty-aoTranslate: "-130px 0")",
          R"(qproperty-aoOpacity: "0.5")"}) {
        EXPECT_TRUE(qss.contains(expected)) << expected << "\n" << qss.toStdString();
    }
    // The plain declaration must not survive beside its qproperty form. The translated line cannot
    // match by accident, as it has a capital W and a quote before the 50%.
    EXPECT_FALSE(qss.contains("width: 50%;\n"));
}

TEST(StyleSheetTranslate, BordersArePaintedByQtAndMirroredForTheLayout) {
    const QString qss = StyleSheet::Translate(".a { border: 2px solid #424242; border-radius: 8px 4px; }");
    EXPECT_TRUE(qss.contains("border: 2px solid #424242;"));
    EXPECT_TRUE(qss.contains("border-radius: 8px 4px;"));
    EXPECT_TRUE(qss.contains(R"(qproperty-aoBorderLeftWidth: "2px")"));
    // With two radii the first belongs to top-left and bottom-right, the second to the other two
    // corners. So 8px 4px gives 4px here and 8px at the bottom right.
    EXPECT_TRUE(qss.contains(R"(qproperty-aoBorderTopRightRadius: "4px")"));
    EXPECT_TRUE(qss.contains(R"(qproperty-aoBorderBottomRightRadius: "8px")"));
}

TEST(StyleSheetTranslate, TransitionShorthandFillsAllLonghands) {
    const QString qss = StyleSheet::Translate(".a { transition: opacity 0.3s ease-out, translate 200ms linear 50ms; }");
    EXPECT_TRUE(qss.contains(R"(qproperty-aoTransitionProperty: "opacity, translate")")) << qss.toStdString();
    EXPECT_TRUE(qss.contains(R"(qproperty-aoTransitionDuration: "0.3s, 200ms")"));
    EXPECT_TRUE(qss.contains(R"(qproperty-aoTransitionTimingFunction: "ease-out, linear")"));
    // The first time in an item is its duration and the second its delay. The opacity item has one
    // time, so its delay is filled in as 0s, which keeps the lists aligned by position.
    EXPECT_TRUE(qss.contains(R"(qproperty-aoTransitionDelay: "0s, 50ms")"));
}

TEST(StyleSheetTranslate, RulesAboutQtWidgetsPassUnchanged) {
    // The class is still rewritten, but a rule that ends at a Qt widget keeps :disabled and its
    // plain declarations, even width, which becomes a qproperty in other rules.
    const QString qss = StyleSheet::Translate(".text-field QLineEdit:disabled { padding: 4px; width: 10px; }");
    EXPECT_TRUE(qss.contains(R"([class~="text-field"] QLineEdit:disabled {)"));
    EXPECT_TRUE(qss.contains("padding: 4px;"));
    EXPECT_FALSE(qss.contains("qproperty"));
}

TEST(StyleSheetTranslate, CommentsAndBrokenTailAreDropped) {
    // The braces in the comment would read as a rule if the comment stayed in. The last rule has
    // no closing brace and is dropped whole, while the finished rule before it is kept.
    const QString qss = StyleSheet::Translate("/* x { y } */ .a { opacity: 1; } .b { opacity:");
    EXPECT_TRUE(qss.contains(R"([class~="a"])"));
    EXPECT_FALSE(qss.contains(R"([class~="b"])"));
    EXPECT_FALSE(qss.contains("x {"));
}

TEST(StyleValues, ParsesTheValuesOfEachKind) {
    EXPECT_EQ(ParseStyleValue(StyleProp::Width, "50%"), StyleValue(Length::Percent(50)));
    EXPECT_EQ(ParseStyleValue(StyleProp::Width, "12px"), StyleValue(Length::Px(12)));
    EXPECT_EQ(ParseStyleValue(StyleProp::Width, "auto"), StyleValue(Length::Auto()));
    EXPECT_EQ(ParseStyleValue(StyleProp::Rotate, "0.5turn"), StyleValue(180.0f));
    EXPECT_EQ(ParseStyleValue(StyleProp::Scale, "0.88"), StyleValue(Scale{0.88f, 0.88f}));
    EXPECT_EQ(ParseStyleValue(StyleProp::Translate, "-100% 0"), StyleValue(Translate{Length::Percent(-100), Length::Px(0)}));
    // Opacity above 1 is clamped, not refused.
    EXPECT_EQ(ParseStyleValue(StyleProp::Opacity, "1.5"), StyleValue(1.0f));
    const auto rgba = std::get<QColor>(*ParseStyleValue(StyleProp::Color, "rgba(0, 151, 114, 0.5)"));
    EXPECT_EQ(rgba.rgb(), QColor(0, 151, 114).rgb());
    EXPECT_NEAR(rgba.alphaF(), 0.5, 0.01);
    EXPECT_EQ(ParseStyleValue(StyleProp::Display, "none"), StyleValue(static_cast<int>(Display::None)));
    // Text that does not fit the property gives an empty optional instead of a default, and so
    // does block, although CSS knows that keyword.
    EXPECT_FALSE(ParseStyleValue(StyleProp::Width, "wide").has_value());
    EXPECT_FALSE(ParseStyleValue(StyleProp::Display, "block").has_value());
    EXPECT_EQ(ParseTimeMs("0.6s"), std::optional<float>(600.0f));
    EXPECT_EQ(ParseTimeMs("450ms"), std::optional<float>(450.0f));
}

TEST(StyleValues, TransitionListsRepeatLikeCss) {
    auto specs = CombineTransitions({"opacity", "translate", "scale"}, {300, 100}, {"linear"}, {});
    ASSERT_EQ(specs.size(), 3u);
    // Shorter lists start again from the front: the third property takes duration index 2 mod 2 =
    // 0, which is 300, and the one easing serves all three.
    EXPECT_EQ(specs[2].DurationMs, 300);
    EXPECT_EQ(specs[1].DurationMs, 100);
    EXPECT_EQ(specs[2].Easing, QEasingCurve::Linear);
    // Without any duration there is nothing to animate, so no specs come back.
    EXPECT_TRUE(CombineTransitions({"opacity"}, {}, {}, {}).empty());
}

}  // namespace
