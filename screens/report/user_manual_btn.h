#pragma once
// The button that opens the user manual and mirrors its download: a progress fill while it
// downloads, a warning mark and a no-internet icon when it failed.
#include <QString>

#include "platform/core/event.h"
#include "screens/report/user_manual.h"
#include "ui/kit/flat_button.h"

class UserManual::Btn : public FlatButton {
public:
    static constexpr const char* StyleResource = "UserManualBtn";

    Btn(QString className = {}, bool loadFlatButtonStyle = true, bool textAlignRight = false);
    ~Btn() override;

    // What the download events drive; public so that a screen can show a state at once.
    void ApplyStatus(StatusType status);
    void ApplyProgress(float progress);

    platform::ui::Element* LoaderFilling() const { return _loaderFilling; }
    platform::ui::Label* WarningIcon() const { return _warningIcon; }
    platform::ui::Element* NoInternetIcon() const { return _noInternetIcon; }
    bool Subscribed() const { return _manualEventsSubscribed; }
    // Attaching subscribes and detaching unsubscribes by themselves.
    void Subscribe();
    void Unsubscribe();

private:

    platform::ui::Element* _loaderFilling = nullptr;
    platform::ui::Label* _warningIcon = nullptr;
    platform::ui::Element* _noInternetIcon = nullptr;
    bool _manualEventsSubscribed = false;
    platform::Unsubscribe _statusSub;
    platform::Unsubscribe _progressSub;
};
