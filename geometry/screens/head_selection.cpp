/*
 * Builds the panel and moves it between shown and hidden in two steps. Show switches the display
 * on at once and sets full opacity and scale a little later; Hide sets both to zero first and
 * removes the panel from display afterwards. Both share one pending step, so the latest call
 * decides the end state.
 */
#include "geometry/screens/head_selection.h"

#include "core/l10n/i18n.h"
#include "geometry/screens/screen_manager.h"
#include "ui/kit/element_tools.h"

namespace Geometry {

Modal::Modal() {
    if (auto sheet = Libraries::screen_manager_detail::LoadSheet(StyleResource)) AddStyleSheet(sheet);
    AddToClassList("modal");
    _content = new platform::ui::Element();
    _content->AddToClassList("modal__content");
    _loading = new platform::ui::Element();
    _loading->AddToClassList("modal__loading");
    _loading->SetPickingMode(platform::ui::PickingMode::Ignore);
    _loading->Style().SetOpacity(0);
    Add(_content);
    Add(_loading);
    Style().SetDisplay(platform::ui::Display::None);
}

Modal::~Modal() {
    if (_stopLoading) _stopLoading();
}

void Modal::Show() {
    _shown = true;
    Style().SetDisplay(platform::ui::Display::Flex);
    // A hide still waiting would otherwise switch the display off after the panel was shown again.
    if (_pending) _pending->Pause();
    _pending = Schedule().Execute([this] {
        Style().SetOpacity(1);
        _content->Style().SetScale({1, 1});
    });
    _pending->StartingIn(SHOW_DELAY_MS);
}

void Modal::Hide() {
    _shown = false;
    if (_stopLoading) SetLoading(false);
    if (_pending) _pending->Pause();
    Style().SetOpacity(0);
    _content->Style().SetScale({0, 0});
    _pending = Schedule().Execute([this] { Style().SetDisplay(platform::ui::Display::None); });
    _pending->StartingIn(HIDE_DELAY_MS);
}

void Modal::SetLoading(bool isLoading) {
    _loading->Style().SetOpacity(isLoading ? 1.0f : 0.0f);
    if (_stopLoading) {
        // Cleared before it is called, so IsLoading already answers false during the stop. A
        // second SetLoading(true) also passes here, which replaces the running animation instead
        // of adding another.
        auto stop = std::move(_stopLoading);
        _stopLoading = nullptr;
        stop();
    }
    if (isLoading) _stopLoading = ElementTools::SetLoopAnimationRotation(_loading);
}

HeadSelection::HeadSelection() {
    // The texts of the home screen's unit choice, in the user's language.
    const auto& texts = Internationalization::I18n::Current();
    _listHead = new ListItem(QString::fromStdString(texts.home.SelectDevice), QString::fromStdString(texts.common.ContinueBtn), {},
                             &HeadSelection::MapDeviceName, true, true);
    _content->Add(_listHead);
}

// Keeps the first three characters in upper case and drops the next three; the remainder follows
// without colons. "abc123:45:6" becomes "ABC: 456", and a name of six characters or fewer ends
// after the colon and space.
QString HeadSelection::MapDeviceName(const QString& name) {
    QString rest = name.mid(6);
    rest.remove(':');
    return name.left(3).toUpper() + ": " + rest;
}

}  // namespace Geometry
