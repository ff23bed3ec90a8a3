/*
 * Checks how elements are tied to model members through text paths, first directly through
 * ReactiveBinder and then through roots found in markup. A small Machine model offers each kind of
 * member a path can reach, and the tests change either the model or the element and look at the
 * other side. Another group checks the conversions between value types. The last part adds the
 * registry, which roots ask for a model by key when they are attached, and the context that
 * publishes models there. LiveBindings is a running count, so tests compare it with a value taken
 * at their start.
 */
#include "ui/kit/reactive_binder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "alignment/models/settings.h"
#include "device/units/device.h"
#include "core/log.h"
#include "platform/core/reactive.h"
#include "platform/qt/markup.h"
#include "platform/qt/text_element.h"
#include "platform/qt/text_field.h"
#include "platform/qt/ui_document.h"
#include "tests/platform/qt/ui_fixture.h"
#include "ui/kit/counter.h"
#include "ui/kit/kit_markup.h"
#include "ui/kit/reactive_binding_context.h"
#include "ui/kit/reactive_binding_root.h"
#include "ui/kit/reactive_model_registry.h"
#include "ui/kit/switch.h"

using platform::Observable;
using platform::ui::ChangeEvent;
using platform::ui::Label;
using platform::ui::TextField;

namespace bind_test {

enum class Mode : int32_t { Off = 0, Slow = 1, Fast = 2 };

// Serves both as a linked object, which may be missing, and as a fixed part of Machine. The names
// given to AO_FIELDS are those that paths use.
struct Head {
    Observable<std::string> Name{std::string("AOM")};
    Observable<float> Battery{0.5f};
    AO_FIELDS(Name, Battery)
};

// A model with one member of each kind a path may cross.
struct Machine {
    platform::Lifetime lifetime;
    // Counts evaluations of Doubled, so a test can tell whether anything still makes it recompute.
    int computeRuns = 0;

    Observable<float> Rpm{1500.0f};
    Observable<std::string> Caption{std::string("pump")};
    Observable<int> Count{3};
    Observable<Mode> Speed{Mode::Slow};
    // Starts as a null pointer, so paths through it must cope with a missing object.
    Observable<std::shared_ptr<Head>> Unit;
    Head Fixed;
    platform::Computed<int> Doubled{[this] {
        ++computeRuns;
        return Count.Get() * 2;
    }};
    Observable<std::optional<int>> Limit;
    // Constant, so a binding can show it but has nothing to write to.
    const int Id = 7;
    Observable<bool> Enabled{false};

    platform::Lifetime& Lifetime() { return lifetime; }
    AO_FIELDS(Rpm, Caption, Count, Speed, Unit, Fixed, Doubled, Limit, Id, Enabled)
};

// Has a member called Rpm like Machine but with another value, so the text of a label tells which
// of the two models it was bound to.
struct Other {
    platform::Lifetime lifetime;
    Observable<float> Rpm{42.0f};
    platform::Lifetime& Lifetime() { return lifetime; }
    AO_FIELDS(Rpm)
};

}  // namespace bind_test

using bind_test::Machine;

namespace {

struct BinderFixture : ui_test::UiFixture {
    Machine machine;
    // Declared after the machine, because it is made from it and members are initialised in the
    // order of declaration.
    BindingModel model = BindingModel::Of(machine);

    // Makes an element of the wanted type and binds it to the path on the shared model. The
    // function that ends the binding is handed out only if the caller passes a place for it;
    // otherwise the binding lasts until the element or the model's lifetime ends.
    template <class T = Label>
    T* Bound(const QString& path, platform::Unsubscribe* undo = nullptr) {
        auto* e = Make<T>();
        auto u = ReactiveBinder::Bind(*e, model, path);
        if (undo) *undo = u;
        return e;
    }
    static QString TextOf(Label* l) { return l->Text(); }
};

// One path with the text expected before and after a change. Change is a plain function pointer,
// so the lambdas in the list cannot capture anything and get the machine as an argument.
struct PathCase {
    const char* Path;
    const char* Before;
    void (*Change)(Machine&);
    const char* After;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.Path; }

class BinderPaths : public BinderFixture, public ::testing::WithParamInterface<PathCase> {};

TEST_P(BinderPaths, ShowTheValueAndFollowEveryChangeAlongThePath) {
    const auto& c = GetParam();
    auto* label = Bound(c.Path);
    EXPECT_EQ(label->Text().toStdString(), c.Before) << c.Path;
    // The label must follow straight away, with no clock step between the change and the check.
    c.Change(machine);
    EXPECT_EQ(label->Text().toStdString(), c.After) << c.Path;
}

// The path " Caption " shows that blanks around a path are ignored. An enum is shown as its
// number, so Slow is "1", and a bool as "True" or "False".
INSTANTIATE_TEST_SUITE_P(
    Cases, BinderPaths,
    ::testing::Values(PathCase{"Rpm", "1500", [](Machine& m) { m.Rpm.Set(1480.0f); }, "1480"},
                      PathCase{" Caption ", "pump", [](Machine& m) { m.Caption.Set("fan"); }, "fan"},
                      // A none link shows "", and the path follows the link once it is set.
                      PathCase{"Unit.Name", "", [](Machine& m) { m.Unit.Set(std::make_shared<bind_test::Head>()); }, "AOM"},
                      PathCase{"Fixed.Battery", "0.5", [](Machine& m) { m.Fixed.Battery.Set(0.25f); }, "0.25"},
                      PathCase{"Doubled", "6", [](Machine& m) { m.Count.Set(4); }, "8"},
                      PathCase{"Limit", "", [](Machine& m) { m.Limit.Set(12); }, "12"},
                      PathCase{"Speed", "1", [](Machine& m) { m.Speed.Set(bind_test::Mode::Fast); }, "2"},
                      PathCase{"Enabled", "False", [](Machine& m) { m.Enabled.Set(true); }, "True"}),
    [](const auto& info) {
        std::string n;
        for (char ch : std::string(info.param.Path)) {
            // Test names may not hold dots or blanks, so "Unit.Name" becomes UnitName. The cast
            // matters because isalnum is undefined for negative char values.
            if (std::isalnum(static_cast<unsigned char>(ch))) n += ch;
        }
        return n;
    });

TEST_F(BinderFixture, NestedLinkFollowsTheInnerObservableOfTheObjectItReaches) {
    // The test keeps its own reference, so the head survives being unlinked and can still be
    // changed afterwards.
    auto head = std::make_shared<bind_test::Head>();
    machine.Unit.Set(head);
    auto* label = Bound("Unit.Name");
    EXPECT_EQ(label->Text(), "AOM");
    head->Name.Set("AOS");
    EXPECT_EQ(label->Text(), "AOS");
    machine.Unit.Set(nullptr);
    EXPECT_EQ(label->Text(), "");
    head->Name.Set("gone");  // the old head no longer feeds the label
    EXPECT_EQ(label->Text(), "");
}

TEST_F(BinderFixture, TextFieldWritesEachEditAndShowsModelChangesSilently) {
    auto* field = Bound<TextField>("Caption");
    int changeEvents = 0;
    field->RegisterCallback<ChangeEvent<QString>>([&](ChangeEvent<QString>&) { ++changeEvents; });
    EXPECT_EQ(field->Value(), "pump");
    field->SetValue("fan");  // as the user's typing does
    EXPECT_EQ(machine.Caption.Peek(), "fan");
    EXPECT_EQ(changeEvents, 1);
    // A change from the model updates the field without a ChangeEvent, so the count stays at the
    // one caused by the edit.
    machine.Caption.Set("motor");
    EXPECT_EQ(field->Value(), "motor");
    EXPECT_EQ(changeEvents, 1);
}

TEST_F(BinderFixture, TextFieldOnANumberWritesOnlyWhatConverts) {
    auto* field = Bound<TextField>("Rpm");
    EXPECT_EQ(field->Value(), "1500");
    field->SetValue("12.5");
    EXPECT_EQ(machine.Rpm.Peek(), 12.5f);
    // The trailing letter makes the text fail to convert, so the model keeps 12.5, the last number
    // that was valid.
    field->SetValue("12.5x");
    EXPECT_EQ(machine.Rpm.Peek(), 12.5f);
    EXPECT_EQ(field->Value(), "12.5x");  // the user's text stays until it converts
    auto* limit = Bound<TextField>("Limit");
    limit->SetValue("40");
    EXPECT_EQ(machine.Limit.Peek(), std::optional<int>(40));
    // On an optional member the empty text means no value, so it is written as nullopt and not
    // refused.
    limit->SetValue("");  // an empty text clears an optional
    EXPECT_EQ(machine.Limit.Peek(), std::nullopt);
}

TEST_F(BinderFixture, CounterBindsBothWaysToAWritableMemberAndOneWayToAReadOnlyOne) {
    auto* count = Bound<Counter>("Count");
    EXPECT_EQ(count->Value(), 3);
    Click(count->Increment());
    EXPECT_EQ(machine.Count.Peek(), 4);
    machine.Count.Set(7);
    EXPECT_EQ(count->Value(), 7);

    auto* doubled = Bound<Counter>("Doubled");  // 14, out of the counter's 1..10: kept pending
    // Count is 7, so Doubled is 14. Raising the maximum to 20 lets the pending value through.
    doubled->SetMax(20);
    EXPECT_EQ(doubled->Value(), 14);
    // The click moves the counter alone to 15. A computed member cannot be written, and Count must
    // stay at 7.
    Click(doubled->Increment());
    EXPECT_EQ(doubled->Value(), 15);
    EXPECT_EQ(machine.Count.Peek(), 7);

    auto* id = Bound<Counter>("Id");
    EXPECT_EQ(id->Value(), 7);
    Click(id->Increment());
    EXPECT_EQ(machine.Id, 7);
}

TEST_F(BinderFixture, SwitchWritesIntoABoolAndAnEnumTakesItsNumber) {
    auto* toggle = Bound<Switch>("Enabled");
    EXPECT_FALSE(toggle->Value());
    Click(toggle);
    EXPECT_TRUE(machine.Enabled.Peek());
    auto* speed = Bound<Counter>("Speed");
    // The counter starts at 1, the number of Slow, and one click writes 2, which is turned back
    // into Fast.
    Click(speed->Increment());
    EXPECT_EQ(machine.Speed.Peek(), bind_test::Mode::Fast);
}

TEST_F(BinderFixture, WriteThroughANoneLinkStopsSilently) {
    auto* field = Bound<TextField>("Unit.Name");
    // With no head linked there is nowhere to write, and none is created for it. Once a head is
    // linked, its own name replaces the typed text.
    field->SetValue("AOS");
    EXPECT_EQ(machine.Unit.Peek(), nullptr);
    machine.Unit.Set(std::make_shared<bind_test::Head>());
    EXPECT_EQ(field->Value(), "AOM");
    field->SetValue("AOS");
    EXPECT_EQ(machine.Unit.Peek()->Name.Peek(), "AOS");
}

TEST_F(BinderFixture, CodeMayGiveItsOwnFormat) {
    auto* label = Make<Label>();
    // The function gets the value before it is made into text, and it runs again on each change.
    ReactiveBinder::Bind(*label, model, "Rpm", [](const Binding::BoundValue& v) {
        return QString::fromStdString(Binding::FormatValue(v)) + " rpm";
    });
    EXPECT_EQ(label->Text(), "1500 rpm");
    // 0.1f must be shown as 0.1, not with the extra digits it would have as a double.
    machine.Rpm.Set(0.1f);
    EXPECT_EQ(label->Text(), "0.1 rpm");
}

TEST_F(BinderFixture, UnknownPathWarnsOncePerTextAndLeavesTheOtherElementsBound) {
    platform::Log::ScopedCapture log;
    const int before = ReactiveBinder::LiveBindings();
    auto* root = Make<platform::ui::Element>();
    // Of these five paths only "Rpm" can be bound, which is why the live count rises by just one.
    // "Nope.Deep" appears twice to show that the second one adds no warning.
    for (const char* path : {"Nope.Deep", "Rpm", "Nope.Deep", "Fixed..Battery", "Fixed"}) {
        auto* l = new Label();
        l->SetBindingPath(path);
        root->Add(l);
    }
    std::vector<platform::Unsubscribe> unbinders;
    ReactiveBinder::BindTree(root, model, unbinders);
    // A warning is written once per text during the whole run. A test that bound the same bad path
    // to Machine earlier in the process would use it up, and this count would be 0.
    EXPECT_EQ(log.Count("ReactiveBinder: Binding path 'Nope.Deep' not found on Machine."), 1u);
    EXPECT_EQ(log.Count("ReactiveBinder: Binding path 'Fixed..Battery' not found on Machine."), 1u);
    // The path is found, but Fixed is an object with members of its own and has no single value to
    // show.
    EXPECT_EQ(log.Count("'Fixed' on Machine ends at a member that an element cannot show."), 1u);
    EXPECT_EQ(ReactiveBinder::LiveBindings(), before + 1);
    EXPECT_EQ(static_cast<Label*>(root->ChildAt(1))->Text(), "1500");
    EXPECT_EQ(static_cast<Label*>(root->ChildAt(0))->Text(), "");
    // Binding again later warns no more: the text was written once for the run.
    for (auto& u : unbinders) u();
    log.Clear();
    ReactiveBinder::BindTree(root, model, unbinders);
    EXPECT_EQ(log.Count("ReactiveBinder"), 0u);
}

TEST_F(BinderFixture, DeletingTheElementEndsItsReaction) {
    const int before = ReactiveBinder::LiveBindings();
    platform::Unsubscribe undo;
    auto* label = Bound("Doubled", &undo);
    auto* field = Bound<TextField>("Count");
    EXPECT_EQ(ReactiveBinder::LiveBindings(), before + 2);
    // Taken while the label is still bound, so the evaluation caused by the binding is already
    // counted.
    const int runs = machine.computeRuns;
    delete label;
    delete field;
    EXPECT_EQ(ReactiveBinder::LiveBindings(), before);
    machine.Count.Set(9);
    // Nothing reads the computed value any more, so nothing recomputes it.
    EXPECT_EQ(machine.computeRuns, runs);
    undo();  // late undo of a deleted element's binding does nothing
    EXPECT_EQ(ReactiveBinder::LiveBindings(), before);
}

TEST_F(BinderFixture, UndoEndsBothDirectionsAndMayRunAgain) {
    const int before = ReactiveBinder::LiveBindings();
    platform::Unsubscribe undo;
    auto* field = Bound<TextField>("Caption", &undo);
    undo();
    EXPECT_EQ(ReactiveBinder::LiveBindings(), before);
    machine.Caption.Set("fan");
    // The model no longer reaches the field, and the next check shows that the field no longer
    // reaches the model either.
    EXPECT_EQ(field->Value(), "pump");
    field->SetValue("typed");
    EXPECT_EQ(machine.Caption.Peek(), "fan");
    // A second call must not lower the count again, or it would no longer match the bindings that
    // exist.
    undo();
    EXPECT_EQ(ReactiveBinder::LiveBindings(), before);
}

TEST_F(BinderFixture, EndOfTheModelsLifetimeEndsTheBindingBeforeTheElement) {
    platform::Unsubscribe undo;
    auto* field = Bound<TextField>("Caption", &undo);
    // Ending the model's lifetime cuts both directions although the field still exists. The undo
    // function may still be called afterwards.
    machine.lifetime.Dispose();
    machine.Caption.Set("fan");
    EXPECT_EQ(field->Value(), "pump");
    field->SetValue("typed");
    EXPECT_EQ(machine.Caption.Peek(), "fan");
    undo();
    // A model whose lifetime has ended binds nothing.
    auto* late = Bound("Caption");
    EXPECT_EQ(late->Text(), "");
}

TEST_F(BinderFixture, TheUnitModelBindsByTheNamesOfItsFieldList) {
    // Declared before the unit, which gets a pointer to it, so that it is destroyed after the
    // unit.
    platform::Lifetime unitLifetime;
    Models::Device unit(&unitLifetime, AoDeviceType::Aom);
    // The lifetime is passed in separately here, while Machine supplies its own through
    // Lifetime().
    const BindingModel unitModel = BindingModel::Of(unit, unitLifetime);
    EXPECT_EQ(unitModel.ShortName(), "Device");
    EXPECT_EQ(unitModel.FullName(), "Models.Device");
    auto* battery = Make<Label>();
    auto* angle = Make<Label>();
    ReactiveBinder::Bind(*battery, unitModel, "Battery");
    ReactiveBinder::Bind(*angle, unitModel, "Angle");
    EXPECT_EQ(battery->Text(), "-1");
    unit.SetBattery(0.5f);
    EXPECT_EQ(battery->Text(), "0.5");
    unit.SetAngle(90.0f);
    // The label must match exactly what the model holds, but the model itself need only be within
    // half a degree of the 90 that was set.
    EXPECT_EQ(angle->Text().toDouble(), unit.Angle());
    EXPECT_NEAR(angle->Text().toDouble(), 90.0, 0.5);
}

// One input with what it should give as int, double, bool and text. An empty optional means that
// the conversion must be refused.
struct ConvertCase {
    const char* Name;
    Binding::BoundValue Input;
    std::optional<int> AsInt;
    std::optional<double> AsDouble;
    std::optional<bool> AsBool;
    const char* Text;
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.Name; }

class BinderConversions : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(BinderConversions, FollowTheGeneralRulesInTheInvariantCulture) {
    const auto& c = GetParam();
    int i = -1;
    double d = -1;
    bool b = false;
    // The condition of ?: is evaluated first, so i is read only after TryConvert has filled it.
    EXPECT_EQ(Binding::TryConvert(c.Input, i) ? std::optional<int>(i) : std::nullopt, c.AsInt) << c.Name;
    EXPECT_EQ(Binding::TryConvert(c.Input, d) ? std::optional<double>(d) : std::nullopt, c.AsDouble) << c.Name;
    EXPECT_EQ(Binding::TryConvert(c.Input, b) ? std::optional<bool>(b) : std::nullopt, c.AsBool) << c.Name;
    EXPECT_EQ(Binding::FormatValue(c.Input), c.Text) << c.Name;
}

using Binding::BoundValue;
// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. No value converts to 0 and
// false and is not refused. Text turns into a bool only if it spells one, so "2.5" is refused
// although the number 2.5 counts as true. 3000000000 is above the int limit of 2147483647 and is
// refused as an int, but fits a double.
INSTANTIATE_TEST_SUITE_P(
    Cases, BinderConversions,
    ::testing::Values(ConvertCase{"none", BoundValue{}, 0, 0.0, false, ""},
                      ConvertCase{"half rounds to even", BoundValue{2.5}, 2, 2.5, true, "2.5"},
                      ConvertCase{"three and a half", BoundValue{3.5}, 4, 3.5, true, "3.5"},
                      ConvertCase{"single precision", BoundValue{0.1f}, 0, static_cast<double>(0.1f), true, "0.1"},
                      ConvertCase{"integer text", BoundValue{std::string(" +12 ")}, 12, 12.0, std::nullopt, " +12 "},
                      ConvertCase{"decimal text", BoundValue{std::string("2.5")}, std::nullopt, 2.5, std::nullopt, "2.5"},
                      ConvertCase{"word", BoundValue{std::string("abc")}, std::nullopt, std::nullopt, std::nullopt, "abc"},
                      ConvertCase{"bool text", BoundValue{std::string("TRUE")}, std::nullopt, std::nullopt, true, "TRUE"},
                      ConvertCase{"too large", BoundValue{int64_t{3000000000}}, std::nullopt, 3e9, true, "3000000000"},
                      ConvertCase{"infinite", BoundValue{HUGE_VAL}, std::nullopt, HUGE_VAL, true, "inf"},
                      ConvertCase{"bool", BoundValue{true}, 1, 1.0, true, "True"}),
    [](const auto& info) {
        std::string n = info.param.Name;
        for (auto& ch : n) {
            // Blanks are not allowed in test names, so they become underscores.
            if (ch == ' ') ch = '_';
        }
        return n;
    });

TEST(BinderNarrowing, OutOfRangeForTheMemberIsNotWritten) {
    uint8_t small = 5;
    // 300 does not fit into 0 to 255. Cutting it to eight bits would give 44, so the value must be
    // refused and the target left at 5.
    EXPECT_FALSE(Binding::TryConvert(Binding::BoundValue{int64_t{300}}, small));
    EXPECT_FALSE(Binding::TryConvert(Binding::BoundValue{int64_t{-1}}, small));
    EXPECT_EQ(small, 5);
    uint32_t level = 0;
    EXPECT_TRUE(Binding::TryConvert(Binding::BoundValue{std::string("4")}, level));
    EXPECT_EQ(level, 4u);
}

// ---- roots, the registry and the context ----

const char* const ROOT_MARKUP = R"(<ui>
  <ReactiveBindingRoot name="outer" model="Machine">
    <Label name="rpm" binding-path="Rpm"/>
    <TextField name="caption" binding-path="Caption"/>
    <ReactiveBindingRoot name="inner" model="Other">
      <Label name="other-rpm" binding-path="Rpm"/>
    </ReactiveBindingRoot>
  </ReactiveBindingRoot>
</ui>)";

// Parses a fresh document for each test but does not attach it, so each test decides whether the
// models are registered before or after the roots enter the panel.
struct RootFixture : BinderFixture {
    bind_test::Other other;
    // A plain pointer: once added, the document belongs to the panel's tree. Tests that end with
    // it outside the tree delete it themselves.
    platform::ui::Element* doc = nullptr;

    void SetUp() override {
        BinderFixture::SetUp();
        RegisterKitMarkup();
        platform::ui::Element* parsed = nullptr;
        Libraries::FailurePtr error;
        ASSERT_TRUE(platform::ui::Markup::Parse(ROOT_MARKUP).TryPick(parsed, error));
        doc = parsed;
    }
    // The registered models refer to objects of this fixture, so the panel's entries are removed
    // before those are destroyed.
    void TearDown() override { ReactiveModelRegistry::Clear(&panel); }
    template <class T = Label>
    T* Find(const QString& name) {
        return doc->Q<T>(name);
    }
};

TEST_F(RootFixture, AttachedRootBindsItsSubtreeAndANestedRootItsOwn) {
    // Both models are registered before the document is added, so the roots find them on attaching
    // and no clock step is needed.
    ReactiveModelRegistry::Register(&panel, "Machine", model);
    ReactiveModelRegistry::Register(&panel, "Other", BindingModel::Of(other));
    panel.Add(doc);
    EXPECT_TRUE(doc->Q<ReactiveBindingRoot>("outer")->IsBound());
    EXPECT_EQ(Find("rpm")->Text(), "1500");
    EXPECT_EQ(Find<TextField>("caption")->Value(), "pump");
    // Both labels use the path "Rpm". This one shows 42 because the outer root leaves everything
    // inside the nested root to that root.
    EXPECT_EQ(Find("other-rpm")->Text(), "42");
    machine.Rpm.Set(1480.0f);
    other.Rpm.Set(41.0f);
    EXPECT_EQ(Find("rpm")->Text(), "1480");
    EXPECT_EQ(Find("other-rpm")->Text(), "41");
}

TEST_F(RootFixture, DetachingUndoesEveryBindingAndAttachingAgainBindsAgain) {
    const int before = ReactiveBinder::LiveBindings();
    ReactiveModelRegistry::Register(&panel, "Machine", model);
    ReactiveModelRegistry::Register(&panel, "Other", BindingModel::Of(other));
    panel.Add(doc);
    // Three elements carry a path: two under the outer root and one under the inner one.
    EXPECT_EQ(ReactiveBinder::LiveBindings(), before + 3);
    doc->RemoveFromHierarchy();
    EXPECT_EQ(ReactiveBinder::LiveBindings(), before);
    machine.Rpm.Set(1480.0f);
    // The label keeps its last text while detached, and only attaching it again brings the value
    // up to date.
    EXPECT_EQ(Find("rpm")->Text(), "1500");
    panel.Add(doc);
    EXPECT_EQ(Find("rpm")->Text(), "1480");
    // Deleting the document while it is attached must end its bindings just as detaching does.
    delete doc;
    EXPECT_EQ(ReactiveBinder::LiveBindings(), before);
}

TEST_F(RootFixture, RootRetriesUntilTheModelIsRegistered) {
    panel.Add(doc);
    auto* outer = doc->Q<ReactiveBindingRoot>("outer");
    clock.Advance(500);
    EXPECT_FALSE(outer->IsBound());
    ReactiveModelRegistry::Register(&panel, "Machine", model);
    const int64_t registeredAt = clock.NowMs();
    ASSERT_TRUE(clock.RunUntilTrue([&] { return outer->IsBound(); }, 1000));
    // The root looks for its model at intervals, so it may notice the registration up to one
    // interval late, plus one frame of the clock.
    EXPECT_LE(clock.NowMs() - registeredAt, ReactiveBindingRoot::RETRY_INTERVAL_MS + platform::FakeClock::FRAME_MS);
    EXPECT_EQ(Find("rpm")->Text(), "1500");
    // Out of the tree the retry of the inner root stops.
    doc->RemoveFromHierarchy();
    // The inner root's model appears only now, after it has left the tree. If its retry were still
    // running, it would bind during the next 500 ms.
    ReactiveModelRegistry::Register(&panel, "Other", BindingModel::Of(other));
    clock.Advance(500);
    EXPECT_FALSE(doc->Q<ReactiveBindingRoot>("inner")->IsBound());
    delete doc;
}

TEST_F(RootFixture, ContextPublishesUnderTheDocumentAndWithdrawsOnlyItsOwn) {
    platform::scene::SceneManager scenes;
    Models::Settings settings;
    scenes.Register("Bound", [&](platform::scene::Scene& scene) {
        auto& ui = scene.CreateObject("UI");
        ui.AddComponent<platform::ui::UIDocument>();
        ui.AddComponent<ReactiveBindingContext>(std::vector<ReactiveBindingContext::Entry>{
            {"", BindingModel::Of(settings)}, {" Machine ", model}, {"Empty", BindingModel()}});
    });
    scenes.LoadSceneNow("Bound");
    auto* document = scenes.FindObjectOfType<platform::ui::UIDocument>();
    auto* context = scenes.FindObjectOfType<ReactiveBindingContext>();
    ASSERT_NE(document, nullptr);
    std::vector<std::string> keys;
    for (const auto& [key, m] : context->Registered()) keys.push_back(key);
    // An empty key publishes the model under both its short and its full name. " Machine " loses
    // its blanks, and the entry with an empty model is left out.
    EXPECT_EQ(keys, (std::vector<std::string>{"Settings", "Models.Settings", "Machine"}));

    auto* counterRoot = new ReactiveBindingRoot();
    counterRoot->SetModelKey("Settings");
    auto* level = new Counter();
    level->SetBindingPath("VibrationFilterLevel");
    counterRoot->Add(level);
    document->RootVisualElement()->Add(counterRoot);
    EXPECT_EQ(level->Value(), 1);
    // The root was bound when it was attached, but the button needs a layout before it can be
    // clicked.
    document->RootVisualElement()->LayoutNow();
    Click(level->Increment());
    EXPECT_EQ(settings.VibrationFilterLevel(), 2u);

    // Another registration under the same key since is not withdrawn by the context.
    Machine second;
    ReactiveModelRegistry::Register(document->RootVisualElement(), "Machine", BindingModel::Of(second));
    // Disabling the context takes back its own entries, so "Settings" is gone. "Machine" now
    // belongs to the second model and must remain.
    context->SetEnabled(false);
    BindingModel found;
    EXPECT_FALSE(ReactiveModelRegistry::TryGet(document->RootVisualElement(), "Settings", found));
    EXPECT_TRUE(ReactiveModelRegistry::TryGet(document->RootVisualElement(), "Machine", found));
    EXPECT_EQ(found.Object(), &second);
    // This test never attaches the document from SetUp, so no tree owns it and it is deleted here.
    delete doc;
}

}  // namespace
