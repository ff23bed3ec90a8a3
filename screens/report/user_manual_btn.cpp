/*
 * Builds the manual button and keeps its look in step with the shared download state. A click
 * starts showing the manual without waiting for it. While attached to a panel the button listens
 * to the status and progress events, which drive the fill's width and the opacity of the fill and
 * the two failure marks. Subscribing also applies the current state, so a button created midway
 * through a download starts out right.
 */
#include "screens/report/user_manual_btn.h"

#include <algorithm>

#include "alignment/report/user_manual_files.h"
#include "core/l10n/i18n.h"
#include "platform/core/awaitables.h"
#include "platform/qt/style_sheet.h"
#include "platform/qt/ui_events.h"

using platform::ui::Element;
using platform::ui::Length;

namespace {

platform::ui::Label* Caption(bool textAlignRight) {
    const QString caption = QString::fromStdString(Internationalization::I18n::Current().settings.UserManual);
    auto* label = new platform::ui::Label(caption);
    label->AddToClassList("user-manual-button__text");
    if (textAlignRight) {
        label->SetEnableRichText(true);
        // The second line is the version with ".0" added: a manual version of 3.2 reads "v3.2.0".
        // It needs rich text, which is why that is switched on first.
        label->SetText(caption + "<br><span style=\"color:#ABABAB; font-size:18px\">v" +
                       QString::fromStdString(UserManual::GetManualVersion()) + ".0</span>");
        label->Style().SetTextAlign(platform::ui::TextAlign::MiddleLeft);
    }
    return label;
}

}  // namespace

UserManual::Btn::Btn(QString className, bool loadFlatButtonStyle, bool textAlignRight)
    : FlatButton(Caption(textAlignRight), [] { platform::Forget(UserManual::Show(), "user manual"); }, true, Color::Gray,
                 std::move(className), QStringLiteral("buttons/doc-icon")) {
    if (auto sheet = platform::ui::StyleSheet::Load(StyleResource)) AddStyleSheet(sheet);
    if (loadFlatButtonStyle) {
        if (auto sheet = platform::ui::StyleSheet::Load(FlatButton::StyleResource)) AddStyleSheet(sheet);
    }
    AddToClassList("user-manual-button");
    if (textAlignRight) AddToClassList("user-manual-button--text-align-right");

    auto* loader = new Element();
    loader->AddToClassList("loader");
    // The bar and both marks ignore the pointer, so that clicks on them still count as clicks on
    // the button.
    loader->SetPickingMode(platform::ui::PickingMode::Ignore);
    _loaderFilling = new Element();
    _loaderFilling->AddToClassList("loader__filling");
    _loaderFilling->Style().SetWidth(Length::Percent(0));
    loader->Add(_loaderFilling);
    HierarchyInsert(0, loader);

    _noInternetIcon = new Element();
    _noInternetIcon->AddToClassList("no-internet");
    _noInternetIcon->SetPickingMode(platform::ui::PickingMode::Ignore);
    _noInternetIcon->Style().SetOpacity(0);
    HierarchyAdd(_noInternetIcon);
    _warningIcon = new platform::ui::Label(QStringLiteral("!"));
    _warningIcon->AddToClassList("warning");
    _warningIcon->SetPickingMode(platform::ui::PickingMode::Ignore);
    _warningIcon->Style().SetOpacity(0);
    HierarchyAdd(_warningIcon);

    RegisterCallback<platform::ui::AttachToPanelEvent>([this](auto&) { Subscribe(); });
    RegisterCallback<platform::ui::DetachFromPanelEvent>([this](auto&) { Unsubscribe(); });
    // Covers an element that is already on a panel by now, for which the attach callback
    // registered above would come too late.
    if (IsAttached()) Subscribe();
}

// The event handlers capture this, so they must be removed before the button's memory goes.
UserManual::Btn::~Btn() { Unsubscribe(); }

void UserManual::Btn::Subscribe() {
    // Subscribing twice would overwrite the stored unsubscribe functions and leave the first
    // handlers with no way to remove them.
    if (!_manualEventsSubscribed) {
        _statusSub = UserManual::StatusChanged().Subscribe([this](StatusType s) { ApplyStatus(s); });
        _progressSub = UserManual::ProgressChanged().Subscribe([this](float p) { ApplyProgress(p); });
        _manualEventsSubscribed = true;
    }
    // Status has to come before progress, because applying "downloading" sets the width to 0. At
    // 0.4 the fill goes to 0 % and then to 40 %; the other way round it would stay empty until the
    // next progress event.
    ApplyStatus(UserManual::Status());
    ApplyProgress(UserManual::DownloadProgress());
}

// The flag makes repeated calls harmless, as when a detach is followed by the destructor.
void UserManual::Btn::Unsubscribe() {
    if (!_manualEventsSubscribed) return;
    _statusSub();
    _progressSub();
    _manualEventsSubscribed = false;
}

void UserManual::Btn::ApplyStatus(StatusType status) {
    const bool failed = status == StatusType::Failed;
    if (status == StatusType::Downloading) {
        _loaderFilling->Style().SetOpacity(1);
        _loaderFilling->Style().SetWidth(Length::Percent(0));
    } else {
        // The fill is hidden by opacity alone; its width stays until the next progress value or
        // download.
        _loaderFilling->Style().SetOpacity(0);
    }
    _warningIcon->Style().SetOpacity(failed ? 1.0f : 0.0f);
    // Hidden, the mark keeps the sheet's (smaller) scale, so that it grows when it shows.
    if (failed) _warningIcon->Style().SetScale({1, 1});
    else _warningIcon->Style().Clear(platform::ui::StyleProp::Scale);
    _noInternetIcon->Style().SetOpacity(failed ? 1.0f : 0.0f);
}

// Progress is a fraction and the width a percentage: 0.37 gives 37 %. The clamp is repeated here
// because screens may call this directly, without the service's own clamping.
void UserManual::Btn::ApplyProgress(float progress) {
    _loaderFilling->Style().SetWidth(Length::Percent(std::clamp(progress, 0.0f, 1.0f) * 100.0f));
}
