#pragma once
// Shows the dimension tabs while the dimensions screen is entered, keeps them in step with its
// active field, and builds a new row when the number of dimensions changes.
#include <QPointer>
#include <memory>
#include <vector>

#include "platform/core/event.h"
#include "platform/qt/owned_element.h"
#include "ui/kit/dimension_field_tabs.h"
#include "screens/setup/i_setup_screens.h"
#include "ui/kit/ui_controller.h"

class DimensionFieldTabsController : public UIController {
public:
    DimensionFieldTabsController(ISetupScreens* dimensionsState, platform::ui::Element* root);
    ~DimensionFieldTabsController() override;

    static DimensionFieldTabsController* Instance() { return _instance; }

    void Initialize() override;
    void CreateUI();
    void SwitchTab(int index);
    void HandleTabChange(DimensionsFields field);
    void HandleVisibility(bool isEntered);

    DimensionFieldTabs* Tabs() const { return _dimensionFieldTabs; }

private:
    static std::vector<double> CurrentValues();
    static int IndexOf(DimensionsFields field);

    static inline DimensionFieldTabsController* _instance = nullptr;
    ISetupScreens* _dimensionsState;
    QPointer<platform::ui::Element> _root;
    QPointer<DimensionFieldTabs> _dimensionFieldTabs;
    // Rows this controller made and that are out of the tree (dropped rows included).
    // Every row made so far; a shown one goes with the tree it sits in.
    std::vector<platform::ui::OwnedElement<DimensionFieldTabs>> _rows;
    std::vector<platform::Unsubscribe> _subscriptions;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
