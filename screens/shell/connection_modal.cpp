/*
 * Implements the reconnect panel and the handle through which the connection flow drives it. The
 * constructor builds the message area and the three buttons once; SetStage later swaps only the
 * icon and text and switches Retry. FadeIn and FadeOut keep a count of users, so calls must come
 * in pairs: the first FadeIn attaches the panel and the last FadeOut detaches it after a delay.
 * The active style class doubles as the record of whether the panel is showing.
 */
#include "screens/shell/connection_modal.h"

#include "alignment/models/results_measurement.h"
#include "alignment/models/settings.h"
#include "core/l10n/i18n.h"
#include "core/log.h"
#include "device/units/facade/devices_service.h"
#include "platform/core/awaitables.h"
#include "platform/qt/markup.h"
#include "platform/qt/resources.h"
#include "platform/qt/text_element.h"
#include "ui/kit/element_tools.h"

using platform::ui::Element;
using platform::ui::Label;
using platform::ui::Length;

namespace {
constexpr const char* LOG = "screens.shell.connection_modal";

// A static inside the function is built on first use, so setting the action does not depend on the
// initialization order of other globals.
std::function<void()>& ReportSlot() {
    static std::function<void()> showReport;
    return showReport;
}

QString ToQ(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// Hands back the action it replaced, so a caller can restore it later.
std::function<void()> ConnectionModal::SetReportAction(std::function<void()> showReport) {
    return std::exchange(ReportSlot(), std::move(showReport));
}

void ConnectionModal::AddRoot(Element* root) { _root = root; }

ConnectionModal::ConnectionModal()
    : ConnectionModal([] { Libraries::Log::Info(LOG, "retry"); }, [] { Libraries::Log::Info(LOG, "home"); }, StyleResource) {}

ConnectionModal::ConnectionModal(std::function<void()> onRetry, std::function<void()> onHome, const QString& styleRes)
    : CustomElement(styleRes) {
    AddStyleSheet(AdditionalStyleResource);
    AddStyleSheet(FlatButton::StyleResource);
    InitializeUI(std::move(onRetry), std::move(onHome));
}

void ConnectionModal::InitializeUI(std::function<void()> onRetry, std::function<void()> onHome) {
    const auto& texts = Internationalization::I18n::Current();
    AddToClassList(StyleModal);
    AddToClassList(StyleConnectionModal);
    _content = new Element();
    _content->AddToClassList(StyleContent);
    _messageContainer = new Element();
    _messageContainer->AddToClassList(StyleMessageContainer);
    _content->HierarchyAdd(_messageContainer);

    _retryBtn = new FlatButton(new Label(ToQ(texts.home.messages.RetryConnection)), std::move(onRetry), true,
                               FlatButton::Color::Green);
    _content->HierarchyAdd(_retryBtn);

    auto* controls = new Element();
    controls->AddToClassList(StyleControlBox);
    _homeBtn = new FlatButton(new Label(ToQ(texts.common.sideBarCommon.HomeBtn)), std::move(onHome), true,
                              FlatButton::Color::Blue, {}, "buttons/Home");
    controls->HierarchyAdd(_homeBtn);
    _reportBtn = new FlatButton(
        new Label(ToQ(texts.common.sideBarCommon.SaveReportBtn)),
        [] {
            // The action is looked up at the press, so one installed after this panel was built is
            // used too.
            if (auto& show = ReportSlot()) show();
            else Libraries::Log::Warning(LOG, "No report page installed");
        },
        true, FlatButton::Color::Blue, {}, "buttons/Report");
    _reportBtn->Style().SetMarginLeft(Length::Px(20));
    _reportBtn->Style().SetWidth(Length::Percent(65));
    controls->HierarchyAdd(_reportBtn);
    _content->HierarchyAdd(controls);

    // The stage already starts as Connecting, so without force SetStage would return early and
    // leave the message area empty and Retry untouched.
    SetStage(_stage, true);
    HierarchyAdd(_content);
}

Element* ConnectionModal::CreateIcon(const QString& iconPath, bool rotate) {
    auto* icon = new Element();
    icon->AddToClassList(StyleIcon);
    icon->Style().SetBackgroundImage(platform::ui::Resources::LoadTexture(iconPath));
    if (rotate) ElementTools::SetLoopAnimationRotation(icon, false);
    return icon;
}

std::pair<Element*, Element*> ConnectionModal::CreateConnectingMessage() {
    auto* text = CustomElement::CreateElement(new Label(ToQ(Internationalization::I18n::Current().home.messages.Connecting)),
                                              {StyleMessage});
    return {text, CreateIcon(ConnectingIcon, true)};
}

std::pair<Element*, Element*> ConnectionModal::CreateFailedMessage() {
    auto* text =
        CustomElement::CreateElement(new Label(ToQ(Internationalization::I18n::Current().home.messages.Failed)), {StyleMessage});
    return {text, CreateIcon(FailedIcon, false)};
}

// Setting the current stage again does nothing unless forced, which keeps the running icon
// animation from being rebuilt.
void ConnectionModal::SetStage(Stage stage, bool force) {
    if (stage == _stage && !force) return;
    _stage = stage;
    std::pair<Element*, Element*> message;
    switch (stage) {
        case Stage::Connecting: message = CreateConnectingMessage(); break;
        case Stage::Failed: message = CreateFailedMessage(); break;
        default: return;
    }
    _messageContainer->Clear();
    // The pair holds the text first and the icon second; adding the second one first puts the icon
    // ahead of the text.
    _messageContainer->HierarchyAdd(message.second);
    _messageContainer->HierarchyAdd(message.first);
    _retryBtn->SetEnabled(stage == Stage::Failed);
}

// A report needs a date of a last alignment and at least one primary result. A missing model
// counts as nothing to save.
bool ConnectionModal::CanSaveReport() {
    auto* settings = Models::Settings::Instance();
    auto* results = ResultsMeasurement::Instance();
    if (!settings || !results) return false;
    if (!settings->LastAlignmentDate().has_value()) return false;
    auto primary = results->PrimaryResults();
    return primary && !primary->empty();
}

void ConnectionModal::FadeIn(Element* root) {
    // With two lost units the count goes 1, 2: the first call shows the panel and the second only
    // counts. The first FadeOut brings it back to 1 and returns false; the second reaches 0 and
    // starts the fade.
    ++_addCounter;
    if (_addCounter > 1) return;
    if (!_root) _root = root;
    if (!root) {
        Libraries::Log::Warning(LOG, "The connection modal has no root to show in");
        return;
    }
    root->Add(this);
    AddToClassList(StyleModalActive);
    // Untracked keeps a reaction that calls FadeIn from depending on the settings and results read
    // here. The button's state is therefore decided once per showing.
    _reportBtn->SetEnabled(platform::Untracked([] { return CanSaveReport(); }));
}

void ConnectionModal::FadeIn() {
    if (!_root) return;
    FadeIn(_root);
}

// Returns true only for the call that ran the fade. It returns false at once while other users
// remain or when the panel is not showing.
platform::Task<bool> ConnectionModal::FadeOut() {
    --_addCounter;
    if (_addCounter >= 1) co_return false;
    if (!IsShowing()) co_return false;
    // The panel may be deleted during the delay, so after it everything goes through this weak
    // pointer.
    QPointer<ConnectionModal> self(this);
    // IsShowing turns false here, although the panel stays in the tree for another 500 ms. A
    // FadeIn within that time puts the class back, which the check after the delay detects.
    RemoveFromClassList(StyleModalActive);
    co_await platform::Delay(FADE_OUT_MS);
    // A user that came back during the fade keeps it on screen.
    if (self && self->Parent() && !self->IsShowing()) self->RemoveFromHierarchy();
    co_return true;
}

void ConnectionModal::RegisterMarkup() { platform::ui::Markup::Register<ConnectionModal>("ConnectionModal"); }

ConnectionModalHandle::~ConnectionModalHandle() {
    // deleteLater leaves the destruction to the event loop, so the handle can be released from
    // inside one of the panel's own button callbacks.
    if (_modal) _modal->deleteLater();
}

void ConnectionModalHandle::FadeIn() {
    if (_modal) _modal->FadeIn();
}

platform::Task<bool> ConnectionModalHandle::FadeOut() {
    // A deleted panel gives the same answer as one that other users still hold.
    if (!_modal) co_return false;
    auto fade = _modal->FadeOut();
    co_return co_await fade;
}

void ConnectionModalHandle::SetStage(Stage stage, bool force) {
    if (_modal) _modal->SetStage(stage, force);
}

DeviceUnits::ConnectionModalFactory InstallConnectionModal() {
    return DeviceUnits::DevicesService::SetConnectionModalFactory(
        [](std::function<void()> onRetry, std::function<void()> onHome, std::string styleRes) -> DeviceUnits::ConnectionModalPtr {
            auto* modal = new ConnectionModal(std::move(onRetry), std::move(onHome), QString::fromStdString(styleRes));
            // The flow shares the handle, not the widget: when the last reference goes, the
            // handle's destructor schedules the widget's deletion.
            return std::make_shared<ConnectionModalHandle>(modal);
        });
}
