#pragma once
// The panel that covers the alignment screens while a lost unit is reconnected: the stage's icon
// and text (connecting, or failed), Retry (only once it failed), Home and Save report. Showing is
// counted, one count per lost unit, so it leaves only when the last user lets it go.
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "device/units/facade/i_connection_modal.h"
#include "platform/core/reactive.h"
#include "platform/core/task.h"
#include "platform/qt/element.h"
#include "ui/kit/custom_element.h"
#include "ui/kit/flat_button.h"

class ConnectionModal : public CustomElement {
public:
    using Stage = DeviceUnits::IConnectionModal::Stage;
    enum class Color : int { Red = 0, Green = 1, Black = 2 };
    struct ButtonData {
        ButtonData(QString text, Color color) : Text(std::move(text)), ButtonColor(color) {}
        QString Text;
        Color ButtonColor;
    };

    static constexpr const char* StyleResource = "ModalConfirm";
    static constexpr const char* AdditionalStyleResource = "ConnectionModal";
    static constexpr const char* StyleModal = "modal-confirm";
    static constexpr const char* StyleConnectionModal = "connection-modal";
    static constexpr const char* StyleModalActive = "modal-confirm--active";
    static constexpr const char* StyleContent = "modal-confirm-content";
    static constexpr const char* StyleIcon = "message-container__icon";
    static constexpr const char* StyleIconRotate = "modal-confirm-content__icon-rotate";
    static constexpr const char* StyleMessage = "message-container__message";
    static constexpr const char* StyleMessageContainer = "message-container";
    static constexpr const char* StyleControlBox = "container-control";
    static constexpr const char* ConnectingIcon = "buttons/restart-icon-btn";
    static constexpr const char* FailedIcon = "common/Warning";
    static constexpr int FADE_OUT_MS = 500;

    // The Save report button opens the job's report page, which lives above the kit; the app
    // installs it.
    static std::function<void()> SetReportAction(std::function<void()> showReport);

    static void AddRoot(platform::ui::Element* root);
    static platform::ui::Element* Root() { return _root; }

    // For markup and as the connection flow's placeholder: Retry and Home only log.
    ConnectionModal();
    ConnectionModal(std::function<void()> onRetry, std::function<void()> onHome, const QString& styleRes);

    void SetStage(Stage stage, bool force);
    void FadeIn(platform::ui::Element* root);
    void FadeIn();
    platform::Task<bool> FadeOut();

    Stage CurrentStage() const { return _stage; }
    int AddCounter() const { return _addCounter; }
    bool IsShowing() const { return ClassListContains(StyleModalActive); }
    platform::ui::Element* Content() const { return _content; }
    platform::ui::Element* MessageContainer() const { return _messageContainer; }
    FlatButton* RetryButton() const { return _retryBtn; }
    FlatButton* HomeButton() const { return _homeBtn; }
    FlatButton* ReportButton() const { return _reportBtn; }

    static void RegisterMarkup();

private:
    void InitializeUI(std::function<void()> onRetry, std::function<void()> onHome);
    std::pair<platform::ui::Element*, platform::ui::Element*> CreateConnectingMessage();
    std::pair<platform::ui::Element*, platform::ui::Element*> CreateFailedMessage();
    platform::ui::Element* CreateIcon(const QString& iconPath, bool rotate);
    static bool CanSaveReport();

    static inline QPointer<platform::ui::Element> _root;
    int _addCounter = 0;
    platform::ui::Element* _content = nullptr;
    platform::ui::Element* _messageContainer = nullptr;
    FlatButton* _retryBtn = nullptr;
    FlatButton* _homeBtn = nullptr;
    FlatButton* _reportBtn = nullptr;
    Stage _stage = Stage::Connecting;
};

// What the connection flow holds: the modal while it exists. The modal is a widget that its root
// may delete first; the handle then answers as a modal that is not shown.
class ConnectionModalHandle : public DeviceUnits::IConnectionModal {
public:
    explicit ConnectionModalHandle(ConnectionModal* modal) : _modal(modal) {}
    ~ConnectionModalHandle() override;

    void FadeIn() override;
    platform::Task<bool> FadeOut() override;
    void SetStage(Stage stage, bool force) override;

    ConnectionModal* Modal() const { return _modal; }

private:
    QPointer<ConnectionModal> _modal;
};

// Makes the connection flow build its lost-link modal here. Returns the factory it replaced.
DeviceUnits::ConnectionModalFactory InstallConnectionModal();
