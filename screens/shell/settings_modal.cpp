/*
 * Builds the settings panel, with units and manual on the left and vibration level, developer-log
 * switch and version on the right, and runs the developer overlay from the stored flag. A reaction
 * on that flag calls ShowDevLog, which can attach the overlay only once a root is known. FadeIn
 * therefore remembers the modal's parent and makes up for a missed attach, so the modal should be
 * in the tree before FadeIn is called.
 */
#include "screens/shell/settings_modal.h"

#include "alignment/models/settings.h"
#include "core/l10n/i18n.h"
#include "core/log.h"
#include "platform/core/awaitables.h"
#include "platform/qt/app_host.h"
#include "platform/qt/text_element.h"
#include "screens/shell/bluetooth_setting.h"
#include "ui/kit/counter.h"
#include "screens/shell/dev_log.h"
#include "screens/shell/settings_rows.h"

using platform::ui::Element;
using platform::ui::Label;

namespace {
constexpr const char* LOG = "screens.shell.settings";

SettingsModal::UserManualButtonFactory& ManualFactory() {
    static SettingsModal::UserManualButtonFactory factory;
    return factory;
}

Element* Block(const QStringList& classes) {
    auto* e = new Element();
    for (const auto& c : classes) e->AddToClassList(c);
    return e;
}
}  // namespace

// Hands back the previous factory. A new one affects only modals built afterwards, since the
// constructor calls it once.
SettingsModal::UserManualButtonFactory SettingsModal::SetUserManualButtonFactory(UserManualButtonFactory factory) {
    return std::exchange(ManualFactory(), std::move(factory));
}

SettingsModal::SettingsModal(std::function<void()> onClose) : CustomElement(StyleResource), _onClose(std::move(onClose)) {
    const auto& texts = Internationalization::I18n::Current();
    auto* settings = Models::Settings::Instance();
    AddToClassList(StyleModalContainer);

    _panel = Block({StyleModal});
    HierarchyAdd(_panel);

    _left = Block({"settings-modal__left", StyleLeftBlock});
    auto* unitsGroup = Block({StyleSetting});
    _units = new BluetoothSetting();
    unitsGroup->HierarchyAdd(_units);
    // The button is optional: with no factory, or one that returns null, the group holds just the
    // units list.
    if (auto& factory = ManualFactory()) _userManual = factory({}, true, true);
    if (_userManual) unitsGroup->HierarchyAdd(_userManual);
    else Libraries::Log::Info(LOG, "No user-manual button installed");
    _left->HierarchyAdd(unitsGroup);
    _panel->HierarchyAdd(_left);

    _right = Block({"settings-modal__right", StyleRightBlock});
    auto* vibrationRow = Block({StyleSetting, StyleVibrationLevel});
    auto* caption = new Label(QString::fromStdString(texts.measurement.VibrationLevelLbl));
    caption->AddToClassList(StyleSettingCaption);
    vibrationRow->HierarchyAdd(caption);
    const int level = settings ? static_cast<int>(settings->VibrationFilterLevel()) : 1;
    _vibration = new Counter(
        [](int value) {
            // The value is cast to unsigned below, where -1 would turn into 4294967295, so zero
            // and negative values are dropped first.
            if (value <= 0) return;
            if (auto* s = Models::Settings::Instance()) s->SetVibrationFilterLevel(static_cast<uint32_t>(value));
        },
        level, 1, 10, 1, {}, {}, "wave-icon", Counter::StyleResource);
    vibrationRow->HierarchyAdd(_vibration);
    _right->HierarchyAdd(vibrationRow);

    auto* group = Block({StyleSetting});
    group->Style().SetFlexGrow(1);
    if (settings) {
        _devLogSetting = new ToggleSetting(
            QString::fromStdString(texts.settings.DevLogSwitchLbl), settings->Lifetime(),
            [settings] { return settings->UseDevLog(); }, [settings](bool value) { settings->SetUseDevLog(value); });
        group->HierarchyAdd(_devLogSetting);
    } else {
        Libraries::Log::Warning(LOG, "The settings modal is built without the settings model");
    }
    group->HierarchyAdd(Block({StyleSeparator}));
    _version = new VersionSetting(QString::fromStdString(platform::AppHost::Version()));
    group->HierarchyAdd(_version);
    _right->HierarchyAdd(group);
    _panel->HierarchyAdd(_right);

    // Only the backdrop and the panel's own background close it, and only once it is active.
    RegisterCallback<platform::ui::PointerDownEvent>([this](platform::ui::PointerDownEvent& ev) {
        if (ev.Target != this && ev.Target != _panel) return;
        if (!IsActive()) return;
        if (_onClose) _onClose();
    });

    if (settings) {
        _devLogReaction = platform::Autorun(settings->Lifetime(), [this, settings] {
            const bool on = settings->UseDevLog();
            // Only the flag read above should rerun this reaction; what is read while the overlay
            // is built or attached must not become a dependency.
            platform::Untracked([&] { ShowDevLog(on); });
        });
    }
}

SettingsModal::~SettingsModal() {
    if (_devLogReaction) _devLogReaction();
    // An attached overlay belongs to its parent, but a detached one has no owner left and has to
    // be deleted here.
    if (_devLog && !_devLog->Parent()) delete _devLog.data();
}

DevLog* SettingsModal::DevLogOverlay() const { return _devLog; }

// Hiding only detaches the overlay. Its lines keep their own parent, so the writers go on updating
// them and the latest texts are there when it is shown again.
void SettingsModal::ShowDevLog(bool show) {
    if (!show) {
        if (_devLog && _devLog->Parent()) _devLog->RemoveFromHierarchy();
        return;
    }
    if (!_devLog) _devLog = new DevLog();
    // The overlay becomes a sibling of the modal, not its child, so it can stay on screen after
    // the modal is taken out. While the modal is detached, the last known parent serves as root.
    Element* root = Parent() ? Parent() : _lastRoot.data();
    if (!root) {
        Libraries::Log::Info(LOG, "The developer log waits for the settings to be shown");
        return;
    }
    // Adding it anew, even under the same root, makes it the last child again.
    if (_devLog->Parent()) _devLog->RemoveFromHierarchy();
    root->Add(_devLog);
}

void SettingsModal::FadeIn() {
    if (Parent()) _lastRoot = Parent();
    // The flag was turned on while no root was known.
    auto* settings = Models::Settings::Instance();
    // This comes before the early return below, so an already active modal also gets its overlay.
    if (settings && settings->UseDevLog() && (!_devLog || !_devLog->Parent())) ShowDevLog(true);
    if (IsActive()) return;
    QPointer<SettingsModal> self(this);
    Schedule()
        .Execute([self] {
            // The modal may be deleted before the delay ends, hence the weak pointer.
            if (self) self->AddToClassList(StyleModalActive);
        })
        ->StartingIn(ACTIVATE_DELAY_MS);
}

// The modal counts as inactive from the start of the fade, so further backdrop presses no longer
// call the close action. The task only waits out the fade and does not detach the modal. No member
// is used after the wait.
platform::Task<void> SettingsModal::FadeOut() {
    if (!IsActive()) co_return;
    RemoveFromClassList(StyleModalActive);
    co_await platform::Delay(FADE_OUT_MS);
}
