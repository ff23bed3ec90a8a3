#include "app/start_screen.h"

#include <QCoreApplication>

#include "core/l10n/i18n.h"
#include "device/link/transport/commands_execution_loop.h"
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

void StartScreen::EnterInitialState() { platform::Forget(EnterAndRunCommandLoop(), "initial screen"); }

platform::Task<void> StartScreen::EnterAndRunCommandLoop() {
    auto* root = _document->RootVisualElement();
    _screen = new Element();
    _screen->SetName("start-screen");
    _screen->AddToClassList("start-screen");
    if (auto sheet = platform::ui::StyleSheet::Load("StartScreen")) _screen->AddStyleSheet(sheet);
    if (auto sheet = platform::ui::StyleSheet::Load("ActionButton")) _screen->AddStyleSheet(sheet);

    auto* sideBar = new Element();
    sideBar->AddToClassList("start-screen__side-bar");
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
    content->Add(MakeLabel(QCoreApplication::applicationName(), "start-screen__title"));
    content->Add(MakeLabel(Text("common.Alignment"), "start-screen__subtitle"));
    auto* facts = new Element();
    facts->AddToClassList("start-screen__facts");
    facts->Add(MakeLabel(Text("settings.SoftwareVersionLbl") + ": " + QCoreApplication::applicationVersion(),
                         "start-screen__fact"));
    facts->Add(MakeLabel(Text("settings.bluetooth.Label") + ": " + Text("settings.bluetooth.StatusDisconnected"),
                         "start-screen__fact"));
    content->Add(facts);
    _screen->Add(content);
    root->Add(_screen);

    // The screen is entered on the next frame, as a screen change would enter it.
    co_await platform::NextFrame();
    _entered = true;
    _loopStarted = true;
    co_await DeviceLink::CommandsExecutionLoop::Instance().Execute();
}

void StartScreen::OnDestroy() {
    if (_loopStarted) platform::Forget(DeviceLink::CommandsExecutionLoop::Instance().Stop(), "command loop stop");
}
