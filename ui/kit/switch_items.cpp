/*
 * Turns a list of texts or icon names into a row of tappable options and marks one of them active.
 * A change of options or type goes through BuildOptions, which replaces the child elements, so
 * pointers taken earlier from Options, Track or ActiveOption must not be kept. Taps and SetValue
 * both reach Activate, which moves the highlight and the track. The track can only be sized after
 * layout, so a geometry listener waits for that and then removes itself.
 */
#include "ui/kit/switch_items.h"

#include <algorithm>

#include "core/log.h"
#include "platform/qt/markup.h"
#include "platform/qt/resources.h"
#include "platform/qt/style_sheet.h"
#include "platform/qt/text_element.h"

using platform::ui::Element;
using platform::ui::Length;

namespace {
QString Join(const std::vector<QString>& items) {
    QStringList list;
    for (const auto& i : items) list << i;
    return list.join(SwitchItems::IconOptionsSeparator);
}
}  // namespace

SwitchItems::SwitchItems(const std::vector<QString>& iconOptions, std::function<void(uint32_t)> onSwitchValue,
                         uint32_t initialValue, const QString& className, Type type, const QString& style) {
    if (onSwitchValue) _onSwitchValue.Subscribe(std::move(onSwitchValue));
    _type = type;
    _value = initialValue;
    _iconOptions = iconOptions;
    _iconOptionsCsv = Join(_iconOptions);
    if (auto sheet = platform::ui::StyleSheet::Load(style)) AddStyleSheet(sheet);
    AddToClassList(StyleSwitchOptions);
    if (!className.isEmpty()) AddToClassList(className);
    // Runs last because it reads the type, options and value set above. Activate clamps the value
    // there: 5 with three options becomes 2, without a call-back.
    BuildOptions();
}

SwitchItems::SwitchItems()
    : SwitchItems({QString()},
                  [](uint32_t v) { Libraries::Log::Info("ui.kit.switch", "Switch value changed to: " + std::to_string(v)); }, 0) {}

void SwitchItems::SetIconOptions(const QString& csv) {
    if (csv == _iconOptionsCsv) return;
    _iconOptionsCsv = csv;
    _iconOptions.clear();
    // Blank text leaves no options, which hides the track. Otherwise empty pieces are kept, so
    // "a,,b" gives three options and "b" has index 2.
    if (!csv.trimmed().isEmpty()) {
        for (const auto& piece : csv.split(IconOptionsSeparator)) _iconOptions.push_back(piece.trimmed());
    }
    if (_isBuilt) BuildOptions();
}

void SwitchItems::SetSwitchType(Type type) {
    if (type == _type) return;
    _type = type;
    if (_isBuilt) BuildOptions();
}

void SwitchItems::BuildOptions() {
    if (_geometryListener) {
        auto undo = std::move(_geometryListener);
        _geometryListener = nullptr;
        undo();
    }
    // A copy, so that removing children does not disturb the loop. Deletion is deferred because a
    // rebuild may be started from a click handler of one of these options.
    const auto old = HierarchyChildren();
    for (auto* child : old) {
        child->RemoveFromHierarchy();
        child->deleteLater();
    }
    _listOptions.clear();
    _activeOption = nullptr;

    _track = new Element();
    _track->AddToClassList(StyleTrack);
    _track->SetPickingMode(platform::ui::PickingMode::Ignore);
    HierarchyAdd(_track);
    for (size_t i = 0; i < _iconOptions.size(); ++i) {
        Element* option;
        if (_type == Type::Text) {
            option = new platform::ui::Label(_iconOptions[i]);
        } else {
            option = new Element();
            option->Style().SetBackgroundImage(platform::ui::Resources::LoadTexture(_iconOptions[i]));
        }
        option->AddToClassList(StyleOption);
        const auto index = static_cast<uint32_t>(i);
        option->RegisterCallback<platform::ui::ClickEvent>([this, index](platform::ui::ClickEvent&) { Tap(index); });
        option->setCursor(Qt::PointingHandCursor);
        _listOptions.push_back(option);
        HierarchyAdd(option);
    }
    _isBuilt = true;
    if (!_listOptions.empty()) {
        _track->Style().SetDisplay(platform::ui::Display::Flex);
        Activate(_value);
        _geometryListener = RegisterCallback<platform::ui::GeometryChangedEvent>([this](platform::ui::GeometryChangedEvent&) { SizeTrack(); });
    } else {
        _track->Style().SetDisplay(platform::ui::Display::None);
    }
}

void SwitchItems::Tap(uint32_t index) {
    if (index == _value) return;
    // Stored before the call-back, so that a handler reading Value() gets the new index.
    _value = index;
    _onSwitchValue.Invoke(index);
    Activate(index);
}

void SwitchItems::SetValue(uint32_t v) {
    // Without options there is nothing to clamp against, so the value is kept as given and clamped
    // by the next build that has options.
    if (_listOptions.empty()) {
        _value = v;
        return;
    }
    v = std::min<uint32_t>(v, static_cast<uint32_t>(_listOptions.size() - 1));
    if (v == _value) return;
    _value = v;
    Activate(v);
}

void SwitchItems::Activate(uint32_t v) {
    if (_listOptions.empty()) return;
    if (_activeOption) _activeOption->RemoveFromClassList(StyleOptionActive);
    v = std::min<uint32_t>(v, static_cast<uint32_t>(_listOptions.size() - 1));
    _activeOption = _listOptions[v];
    _activeOption->AddToClassList(StyleOptionActive);
    // The percentage refers to the track's own width, which SizeTrack makes one option wide: index
    // 2 gives 200 %, two options along.
    _track->Style().SetTranslate({Length::Percent(static_cast<float>(v) * 100.0f), Length::Percent(0)});
    _value = v;
}

void SwitchItems::SizeTrack() {
    if (!_activeOption) return;
    const QRectF box = _activeOption->LayoutRect();
    // No layout yet: the listener stays registered and the next geometry change tries again.
    if (box.width() == 0) return;
    _track->Style().SetWidth(Length::Px(static_cast<float>(box.width())));
    _track->Style().SetHeight(Length::Px(static_cast<float>(box.height())));
    if (_geometryListener) {
        // Moved to a local first, so the member is already empty while the listener is being
        // removed.
        auto undo = std::move(_geometryListener);
        _geometryListener = nullptr;
        undo();
    }
    Activate(_value);
}

void SwitchItems::RegisterMarkup() {
    platform::ui::Markup::Register<SwitchItems>("SwitchItems", [](SwitchItems& s, const platform::ui::MarkupAttributes& a) {
        // The value comes last because SetValue clamps to the options present: applied first, a 2
        // would become 0 against the single default option.
        if (auto v = a.String("icon-options")) s.SetIconOptions(*v);
        if (auto v = a.Enum<Type>("type", {{"Icons", Type::Icons}, {"Text", Type::Text}})) s.SetSwitchType(*v);
        if (auto v = a.UInt("value")) s.SetValue(*v);
    });
}
