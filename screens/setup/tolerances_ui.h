#pragma once
// The tolerances panel: a GOST tab and a standard tab; the tab, the GOST level and the standard
// card chosen are stored in the tolerance model, which the panel follows while shown. The panel
// steps aside while the own-tolerance dialog is open.
#include <QString>
#include <utility>
#include <vector>

#include "alignment/models/tolerances.h"
#include "platform/core/event.h"
#include "platform/core/task.h"
#include "platform/qt/element.h"
#include "platform/qt/text_element.h"

class GOST;
class Standard;

class TolerancesUI : public platform::ui::Element {
public:
    enum class TabLocation { Left = 0, Right = 1, Middle = 2 };
    using Tab = std::pair<platform::ui::Label*, platform::ui::Element*>;

    static constexpr const char* StyleResource = "TolerancesUI";
    static constexpr const char* StyleHeadActive = "tolerances-tabs__tab-head--active";
    static constexpr int ShowDelayMs = 50;
    static constexpr int HideMs = 300;

    TolerancesUI();
    ~TolerancesUI() override;

    void Show();
    platform::Task<void> Hide(bool hideDialog);

    bool IsVisible() const { return _isVisible; }
    bool IsHiddenByDialog() const { return _isHiddenByDialog; }
    const Tab& GostTab() const { return _gostTab; }
    const Tab& StandardTab() const { return _standardTab; }
    GOST* Gost() const { return _gost; }
    Standard* StandardPanel() const { return _standard; }

private:
    Tab CreateTab(const QString& caption, Models::ToleranceType type, platform::ui::Element* content, TabLocation location);
    void UpdateActiveTab(Models::ToleranceType type);
    void SetVisibleStyle(bool visible);
    void ApplyVisibility();
    void SubscribeToDialogEvents();
    void UnsubscribeFromDialogEvents();
    void OnDialogVisibilityChanged(bool dialogVisible);

    Tab _gostTab{};
    Tab _standardTab{};
    const Tab* _activeTab = nullptr;
    GOST* _gost = nullptr;
    Standard* _standard = nullptr;
    bool _isVisible = false;
    bool _isHiddenByDialog = false;
    platform::Unsubscribe _dialogSubscription;
    std::vector<platform::Unsubscribe> _unBind;
};
