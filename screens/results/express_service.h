#pragma once
// Express mode: a short alignment job in which only the two distances between the units are
// entered and the continuous method measures. While it is on, the setup slot of the screen
// manager holds the express setup screen and every screen shows one pinned side bar (back,
// results, report). It ends when the home screen is entered or when the user goes on into a
// normal alignment; each run starts from a fresh service.
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/event.h"
#include "platform/qt/owned_element.h"
#include "platform/qt/style_sheet.h"
#include "platform/scene3d/math3d.h"

class ActionButton;
#include "screens/results/control_end_express.h"

namespace BasicAlignment {
class Screen;
class ScreenManager;
}  // namespace BasicAlignment

class ExpressService {
public:
    static constexpr int EnterAlignmentDelayMs = 100;
    static constexpr const char* ExpressStyleSheet = "ExpressGlobal";

    // The scene's screens express mode moves between; set once by the scene.
    struct References {
        BasicAlignment::ScreenManager* Manager = nullptr;
        BasicAlignment::Screen* ExpressSetup = nullptr;
        BasicAlignment::Screen* Measurement = nullptr;
        BasicAlignment::Screen* Results = nullptr;
        // The entry screens reached from the express setup screen (dimensions, coupling, speed,
        // tolerances): their Back returns to the setup slot.
        std::vector<BasicAlignment::Screen*> EntryScreens;
        // Makes a Report button of the report page's look; each run owns the one it makes.
        std::function<ActionButton*()> ReportButton;
        // Where the closing panel goes; none: the measurement screen's panel.
        std::function<platform::ui::Element*()> EndPanelHost;
    };

    static void Configure(References references);
    // The entry screens the express setup screen opens (they keep its 3D labels).
    static const std::vector<BasicAlignment::Screen*>& EntryScreens() { return Refs().EntryScreens; }
    static ExpressService& Instance();
    static bool IsEnabled();

    ~ExpressService();

    void Enable();
    void Disable() { Disable(false); }
    void Disable(bool enterAlignment);
    void EnterAlignment() { Disable(true); }
    std::vector<ActionButton*> CreateSidebar();
    // Back: one step towards home along the express path.
    void BackScreen();

    bool IsActive() const { return _isActive; }
    ActionButton* BackButton() const { return _backButton.get(); }
    ActionButton* ResultsButton() const { return _resultsButton.get(); }
    ActionButton* ReportButton() const { return _reportButton.get(); }
    // The closing panel while the mode is on.
    ControlEndExpress* EndPanel() const { return _controlEndExpress; }

private:
    ExpressService() = default;
    void UpdateButtons();
    // Over the measurement while results exist and nothing is measured.
    void UpdateEndPanel(bool resultsReady);
    // The stand of an express job: no movable-feet distances, the speed and coupling labels aside.
    void ShortenStand();
    void RestoreStand();
    // The express look over every screen's content, as its last sheet.
    void AddExpressStyleSheet();
    void RemoveExpressStyleSheet();

    static References& Refs();
    static std::unique_ptr<ExpressService>& Current();

    bool _isActive = false;
    std::vector<std::function<void()>> _cleanupActions;
    BasicAlignment::Screen* _rememberedSetupScreen = nullptr;
    std::unique_ptr<ActionButton> _backButton;
    std::unique_ptr<ActionButton> _resultsButton;
    std::unique_ptr<ActionButton> _reportButton;
    platform::ui::OwnedElement<ControlEndExpress> _controlEndExpress;
    std::optional<platform::scene3d::Vec3> _initialRpmPosition;
    std::optional<platform::scene3d::Vec3> _initialCouplingPosition;
    platform::ui::StyleSheetPtr _expressStyleSheet;
};
