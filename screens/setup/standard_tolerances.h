#pragma once
// The standard tab of the tolerances panel: the chosen tolerance first, then the user's own in
// name order, then the built-in speed bands from the lowest up, as cards. A card click selects
// it, the add button opens the own-tolerance dialog, a user-made card's menu deletes it once the
// user confirms. Bound to the tolerance model while in a UI tree.
#include <QString>
#include <map>
#include <string>
#include <vector>

#include "alignment/models/tolerances.h"
#include "platform/core/event.h"
#include "platform/core/task.h"
#include "platform/qt/element.h"

class FlatButton;
class StandardToleranceCard;

class Standard : public platform::ui::Element {
public:
    static constexpr const char* StyleResource = "Standard";

    Standard();
    ~Standard() override;

    const std::map<std::string, StandardToleranceCard*>& Cards() const { return _cards; }
    // The cards in list order.
    std::vector<StandardToleranceCard*> OrderedCards() const;
    FlatButton* AddButton() const { return _addButton; }

private:
    void OnAttach();
    void OnDetach();
    void UpdateData(const Models::Tolerances::PersonalizedList& personalized);
    void UpdateSelection(const std::string& id);
    void OnCardSelected(const Models::Tolerance& tolerance);
    void OnCardRemoveRequested(const Models::Tolerance& tolerance);
    platform::Task<void> RemoveAfterConfirm(Models::Tolerance tolerance);
    void OnAddToleranceClicked();

    platform::ui::Element* _list = nullptr;
    FlatButton* _addButton = nullptr;
    std::map<std::string, StandardToleranceCard*> _cards;
    std::vector<platform::Unsubscribe> _unbinders;
    StandardToleranceCard* _selectedCard = nullptr;
    QString _offsetUnits;
    QString _fissureUnits;
    bool _isBound = false;
};
