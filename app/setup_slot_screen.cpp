/*
 * Shows a full-screen label naming the chosen job, the demo or the alignment. The elements are
 * built on the first entry that finds a content area, then kept and only shown or hidden.
 */
#include "app/setup_slot_screen.h"

#include "alignment/models/settings.h"
#include "core/l10n/i18n.h"
#include "platform/qt/style_sheet.h"

using platform::ui::Element;
using platform::ui::Label;

SetupSlotScreen::SetupSlotScreen(BasicAlignment::ScreenManager* ctx) : Screen(ctx, AlignmentSteps::SETUP) {}

platform::Task<void> SetupSlotScreen::EnterState() {
    if (auto* ctx = AlignmentCtx(); !_screen && ctx && ctx->ScreenContentUI()) Build(ctx->ScreenContentUI());
    if (_screen) _screen->Style().SetDisplay(platform::ui::Display::Flex);
    // Set on each entry, so a changed language or mode shows the next time; without a settings
    // model the alignment text is used.
    if (_job) {
        const auto& texts = Internationalization::I18n::Current();
        auto* settings = Models::Settings::Instance();
        const bool demo = settings && settings->Mode() == Libraries::ModelMode::Demo;
        _job->SetText(QString::fromStdString(demo ? texts.home.DemoBtn : texts.common.Alignment));
    }
    co_await Screen::EnterState();
    _shown = true;
}

void SetupSlotScreen::ExitState() {
    _shown = false;
    // Hidden, not deleted: the next entry finds _screen set and skips Build.
    if (_screen) _screen->Style().SetDisplay(platform::ui::Display::None);
}

void SetupSlotScreen::Build(Element* parent) {
    _screen = new Element();
    _screen->SetName("setup-slot-screen");
    _screen->AddToClassList("setup-slot-screen");
    // Lets pointer input pass through the container to what lies beneath.
    _screen->SetPickingMode(platform::ui::PickingMode::Ignore);
    if (auto sheet = platform::ui::StyleSheet::Load("SetupSlotScreen")) _screen->AddStyleSheet(sheet);
    _job = new Label();
    _job->AddToClassList("setup-slot-screen__job");
    _screen->Add(_job);
    parent->Add(_screen);
}
