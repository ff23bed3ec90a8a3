#pragma once
// The start-up of the geometry scene: localisation, the scene's models and the unit reading, the
// screen manager, the command loop, and the choice of the one unit to measure with (a scanned unit
// or the demo). The scan ends, and its listeners go, with the choice or with the scene.
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "platform/core/event.h"
#include "platform/core/task.h"
#include "platform/qt/scene.h"
#include "platform/qt/ui_document.h"

namespace Geometry {

class HeadSelection;
class ScreenManager;

class Bootstrap : public platform::scene::Component {
public:
    Bootstrap(ScreenManager* screenManager, platform::ui::UIDocument* uiDocument);
    ~Bootstrap() override;

    static Bootstrap* Instance() { return _instance; }
    HeadSelection* Selection() const { return _headSelection; }
    bool IsScanning() const;
    // The running choice (connection attempt, failure question), if any.
    const platform::Task<void>& Choice() const { return _choice; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    struct ScanEvents;
    void OnSelect(const std::optional<QString>& item);
    platform::Task<void> ConnectChosen(QString item);
    void HideSelection();
    void StopScan();

    static inline Bootstrap* _instance = nullptr;
    ScreenManager* _screenManager;
    platform::ui::UIDocument* _uiDocument;
    QPointer<HeadSelection> _headSelection;
    std::shared_ptr<ScanEvents> _scan;
    platform::Unsubscribe _unAddDevice;
    platform::Unsubscribe _unSelect;
    platform::Task<void> _choice;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace Geometry
