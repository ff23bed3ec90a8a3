/*
 * Keeps plain pointers to nodes, fields and labels that it does not own, next to two things it
 * manages itself: the dimension subscription and the head label fade. Before Initialize the cached
 * pointers are null and the setters skip them. Activate and Deactivate bracket the time in which
 * the labels follow the saved setup.
 */
#pragma once
// The setup labels of the 3D stand: the dimension fields with their lines, the speed and coupling
// labels, the spacer shaft and the head labels. They show the saved machine setup and follow its
// changes; base-bound customisation shows or hides the stationary machine's foot fields.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "alignment/math/coupling_type.h"
#include "platform/core/event.h"
#include "screens/stand/measuring_stand_view.h"

class MeasuringStandView::Setup {
    using Node = platform::scene3d::Node;

public:
    // Without a coupling diameter the coupling label shows a plus, raised to this local height.
    static constexpr float COUPLING_PLUS_HEIGHT = 0.115f;
    static constexpr const char* COUPLING_PLUS = "+";
    static constexpr int HEAD_LABELS_FADE_MS = 650;
    static constexpr const char* HORIZONTAL_SPACER_SHAFT = "horizontal-spacer-shaft";
    static constexpr const char* VERTICAL_SPACER_SHAFT = "vertical-spacer-shaft";

    explicit Setup(MeasuringStandView& view) : _view(view) {}
    ~Setup();
    // A copy would hold the same unsubscribe function while the callback still pointed at the
    // first object, so copying is ruled out.
    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;

    // Either coupling may be null; its rest position is then not recorded and it is left out of
    // every later move.
    void Initialize(Node* couplingS, Node* couplingM);
    void Activate();
    void Deactivate();

    void SetSavedSetupFields();
    void ToggleCustomizationBaseBound(std::optional<bool> enabled = std::nullopt);
    // None for a dimension without a field.
    Modules::DimensionField* GetDimensionFieldByName(DimensionsFields name) const;
    void ShowUI();
    void HideUI();
    void SetCouplingText(const std::string& text);
    void SetRpmText(const std::string& text);
    void ChangeCouplingType(Models::CouplingType couplingType);
    void DrawDimensionFieldsLineRenderer();
    void ClearDimensionFieldsLineRenderer();
    void ShowLabelHeads();
    void HideLabelHeads();

    platform::scene3d::Vec3 RpmFieldExpressPosition{-0.127f, 0.142f, 0.207f};
    platform::scene3d::Vec3 CouplingFieldExpressPosition{-0.127f, -0.215f, -0.15099f};

    Node* RpmField() const;
    Node* CouplingField() const;
    platform::scene3d::TextLabel* RpmText() const { return _rpmField; }
    platform::scene3d::TextLabel* CouplingText() const { return _couplingField; }
    Modules::DimensionField* CouplingToFirstFootMField() const { return _couplingToFirstFootMField; }
    Modules::DimensionField* BetweenFeetMField() const { return _betweenFeetMField; }
    Node* UiSetup() const;
    Node* SpacerShaft() const;
    Node* SpacerShaftTransform() const { return _spacerShaftTransform; }
    Node* SpacerShaftRightCouplingTransform() const { return _spacerShaftRightCouplingTransform; }
    Modules::DimensionField::DimensionFieldLinesRenderer& DimensionFieldsLineRenderer() const;
    const std::map<DimensionsFields, Modules::DimensionField*>& DimensionFieldsByName() const { return _dimensionFieldsByName; }
    Models::CouplingType CouplingType() const { return _couplingType; }

private:
    // Has to outlive this object, as the node accessors and the line renderer are fetched through
    // it on each call.
    MeasuringStandView& _view;
    platform::scene3d::TextLabel* _couplingField = nullptr;
    platform::scene3d::TextLabel* _rpmField = nullptr;
    Modules::DimensionField* _betweenUnitsField = nullptr;
    Modules::DimensionField* _couplingToAOMField = nullptr;
    Modules::DimensionField* _couplingToFirstFootMField = nullptr;
    Modules::DimensionField* _betweenFeetMField = nullptr;
    Modules::DimensionField* _spacerShaftField = nullptr;
    Modules::DimensionField* _couplingToFirstFootSField = nullptr;
    Modules::DimensionField* _betweenFeetSField = nullptr;
    // The fields offered to the line renderer, in this order. Entries may be null and are filtered
    // out at each draw.
    std::vector<Modules::DimensionField*> _listField;
    // Also records what is set up in the scene: SpacerShaft means that the sprites are set and the
    // couplings may be shifted, which the next change has to undo.
    Models::CouplingType _couplingType = Models::CouplingType::Standard;
    Node* _couplingS = nullptr;
    // Rest position in world space, taken once in Initialize and not updated when the coupling
    // moves.
    platform::scene3d::Vec3 _couplingSPosition;
    Node* _couplingM = nullptr;
    platform::scene3d::Vec3 _couplingMPosition;
    Node* _spacerShaftTransform = nullptr;
    Node* _spacerShaftRightCouplingTransform = nullptr;
    std::map<DimensionsFields, Modules::DimensionField*> _dimensionFieldsByName;
    // Empty while not subscribed, so it is tested before each call.
    platform::Unsubscribe _dimensionsSubscription;
    platform::tween::Sequence _headLabelsSequence;
};
