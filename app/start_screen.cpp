/*
 * Shows a simple start page whose element tree is built on the first entry that finds a content
 * parent, then kept. Later entries and exits only switch its display between Flex and None, so the
 * pointers handed out by the getters stay the same once built.
 */
#include "app/start_screen.h"

#include <QCoreApplication>

#include "core/l10n/i18n.h"
#include "platform/core/awaitables.h"
#include "platform/qt/style_sheet.h"
#include "platform/qt/text_element.h"
#include "ui/kit/action_button.h"
#include "ui/kit/action_buttons_container.h"

using platform::ui::Element;
using platform::ui::Label;

namespace {
QString Text(const char* key) { return QString::fromStdString(Internationalization::I18n::Current().Get(key)); }

Label* MakeLabel(const QString& text, const char* cls) {
    auto* label = new Label(text);
    label->AddToClassList(cls);
    return label;
}
}  // namespace

StartScreen::StartScreen(BasicAlignment::ScreenManager* ctx) : Screen(ctx, AlignmentSteps::SETUP) {}

platform::Task<void> StartScreen::EnterState() {
    // Commands that are already set are left alone; only a screen without them gets the empty set.
    if (!CurrentStateCommands()) SetStateCommands(std::nullopt, false);
    // Without a context or content element nothing is built and _screen stays null, so the next
    // entry tries again.
    if (auto* ctx = AlignmentCtx(); !_screen && ctx && ctx->ScreenContentUI()) Build(ctx->ScreenContentUI());
    if (_screen) _screen->Style().SetDisplay(platform::ui::Display::Flex);
    co_await Screen::EnterState();
    // Set only after the base entry has completed, so IsShown() is still false while that is
    // awaited.
    _shown = true;
}

void StartScreen::ExitState() {
    _shown = false;
    if (_screen) _screen->Style().SetDisplay(platform::ui::Display::None);
}

void StartScreen::Build(Element* parent) {
    _screen = new Element();
    _screen->SetName("start-screen");
    _screen->AddToClassList("start-screen");
    if (auto sheet = platform::ui::StyleSheet::Load("StartScreen")) _screen->AddStyleSheet(sheet);
    if (auto sheet = platform::ui::StyleSheet::Load("ActionButton")) _screen->AddStyleSheet(sheet);

    auto* sideBar = new Element();
    sideBar->AddToClassList("start-screen__side-bar");
    // The click handler captures nothing and looks up Bootstrap when pressed, doing nothing if
    // there is none. It is a plain callback that can't await, so the shutdown task is handed to
    // Forget.
    _turnOff = new ActionButton(
        [] {
            if (auto* bootstrap = Bootstrap::Instance()) platform::Forget(bootstrap->ShutDownApplication(), "shut-down");
        },
        Text("home.ShutDownBtn"), ActionButton::Color::Red, true, {}, "power-icon");
    auto* buttons = new ActionButtonsContainer({_turnOff});
    sideBar->Add(buttons);
    _screen->Add(sideBar);

    auto* content = new Element();
    content->AddToClassList("start-screen__content");
    // Title above and facts below the machine train, which shows through the content.
    auto* header = new Element();
    header->AddToClassList("start-screen__header");
    header->Add(MakeLabel(QCoreApplication::applicationName(), "start-screen__title"));
    header->Add(MakeLabel(Text("common.Alignment"), "start-screen__subtitle"));
    content->Add(header);
    auto* facts = new Element();
    facts->AddToClassList("start-screen__facts");
    facts->Add(MakeLabel(Text("settings.SoftwareVersionLbl") + ": " + QCoreApplication::applicationVersion(),
                         "start-screen__fact"));
    facts->Add(MakeLabel(Text("settings.bluetooth.Label") + ": " + Text("settings.bluetooth.StatusDisconnected"),
                         "start-screen__fact"));
    content->Add(facts);
    _screen->Add(content);
    // Attached last, once the side bar and content are in place.
    parent->Add(_screen);
}
