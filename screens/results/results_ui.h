#pragma once
// The content of the results screen: one row per plane, vertical above horizontal, each with the
// plane's graded values and a flat stand picture carrying one correction field per foot. Clicks on
// the fields lock and unlock feet of the base bound; virtual alignment recomputes the result
// that would remain after typed foot moves.
#include <QPointer>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "alignment/math/foot_corrections.h"
#include "alignment/math/measurement_result.h"
#include "alignment/models/result_measurement.h"
#include "core/ao_result.h"
#include "platform/core/task.h"
#include "platform/qt/element.h"
#include "platform/qt/resources.h"
#include "screens/results/correction_field.h"
#include "ui/kit/custom_element.h"
#include "ui/visuals/measuring_stand_displacement_ui.h"
#include "ui/visuals/result_values.h"

class ActionButton;
class VirtualAlignment;

class ResultsUI : public CustomElement {
public:
    using MachineView = Libraries::AOResult<std::pair<MeasurementResult, MeasurementResult>>;
    using MachineViewFn = std::function<MachineView(const ResultMeasurement&)>;
    // None while the corrections cannot be computed (fewer than two locked feet, for one).
    using FeetCorrectionsFn = std::function<std::optional<std::vector<FootCorrections>>()>;
    using Grades = EvaluationResultMeasurement;
    using FieldArray = std::vector<CorrectionField*>;

    static constexpr const char* StyleResource = "ResultsUI";
    static constexpr const char* ResultsKitResource = "ResultsKitUI";
    // A correction field's width, as the results kit sheet gives it.
    static constexpr float CorrectionFieldWidth = 104.0f;
    static constexpr float LimitDistanceOffset = 7.0f;
    static constexpr float LimitAngleFissure = 5.0f;
    static constexpr int ShowDelay = 2000;
    static constexpr int HideDelay = 500;
    static constexpr int PicturesDelayMs = 100;
    static constexpr int PicturesAddDelayMs = 50;
    static constexpr int FirstUpdateDelayMs = 200;
    static constexpr int VirtualPanelRemoveMs = 500;
    static constexpr const char* StyleBaseBoundActivation = "results-corrections__base-bound";

    // The stand's flat pictures per plane (stationary, movable) and the axis line anchors.
    struct StandPictures {
        platform::ui::TexturePtr VerticalS, VerticalM, HorizontalS, HorizontalM;
        float VerticalAxisAnchor = 0;
        float HorizontalAxisAnchor = 0;
        // The stand model has foot bolts, so feet can be locked.
        bool HasFootBolts = true;
        static StandPictures Default();
    };

    ResultsUI(ResultMeasurement result, MachineViewFn machineView, FeetCorrectionsFn feetCorrections,
              bool isTurnedAround, bool isSpacerShaft, ActionButton* liveButton, ActionButton* virtualAlignmentButton,
              const QString& styleRes = StyleResource, StandPictures pictures = StandPictures::Default());
    ResultsUI();
    ~ResultsUI() override;

    // Slides the rows in; completes after ShowDelay.
    platform::Task<void> Show();
    // Slides the rows out and hides the virtual-alignment panel; completes after HideDelay.
    platform::Task<void> Hide();
    void Update(std::optional<std::vector<FootCorrections>> corrections, bool applyVirtualShifts);

    void ToggleVirtualAlignment();
    void OnVirtualAlignmentFieldChanged(int index, bool isVertical, double value);
    void Refresh(bool applyVirtual);
    std::optional<std::vector<FootCorrections>> BuildCombinedFeetCorrections(bool applyVirtual) const;
    // Virtual alignment works on machines of two feet each (or a movable machine alone).
    static bool VirtualAlignmentSupported();

    bool IsVirtualAlignmentActive() const { return _activeVirtualAlignment; }
    VirtualAlignment* VirtualAlignmentPanel() const { return _virtualAlignment; }
    const ResultMeasurement& ShownResult() const { return _resultMeasurement; }
    const Grades& ShownGrades() const { return _grades; }
    const FieldArray& VerticalFields() const { return _correctionsFields.first; }
    const FieldArray& HorizontalFields() const { return _correctionsFields.second; }
    const std::pair<std::vector<double>, std::vector<double>>& VirtualShifts() const { return _correctionVirtualShifts; }
    ResultValues* ValuesVertical() const { return _valuesVertical; }
    ResultValues* ValuesHorizontal() const { return _valuesHorizontal; }
    MeasuringStandDisplacementUI* StandVertical() const { return _standDisplacementVertical; }
    MeasuringStandDisplacementUI* StandHorizontal() const { return _standDisplacementHorizontal; }
    platform::ui::Element* RowVertical() const { return _vertical; }
    platform::ui::Element* RowHorizontal() const { return _horizontal; }
    // The foot that turns the choice of locked feet on, beside each plane's stationary machine;
    // none while the choice is on, without foot bolts or with the movable feet undimensioned.
    platform::ui::Element* BaseBoundActivation(bool isVertical) const {
        return isVertical ? _activationButtons[0].data() : _activationButtons[1].data();
    }

    static QColor GetEvaluationColor(EvaluationValueResultMeasurement evaluation) {
        return MeasuringStandDisplacementUI::GetEvaluationColor(evaluation);
    }

private:
    void InitializeUI();
    void CreateValuesBlockOnce();
    void CreateCorrectionsBlocks();
    void CreateStandPictures();
    platform::ui::Element* CreateStandCorrection(bool isVertical, float maxWidth, float maxHeight);
    platform::ui::Element* CreateFieldsStandCorrection(FieldArray& storage, int startIndex, int count, bool locking);
    void AddBaseBoundActivation(platform::ui::Element* picture, bool isVertical);
    void UpdateValuesUI(const ResultMeasurement& result, const Grades& grades);
    void UpdateCorrectionsFields(std::optional<int32_t> first, std::optional<int32_t> second, bool valid,
                                 std::optional<std::vector<FootCorrections>> corrections);
    void UpdateStandDisplacement();
    void UpdateEvaluationLines(const Grades& grades);
    void SetButtonsEnabled(bool enabled);
    void ApplyHiddenStyle();
    Grades Evaluate(const ResultMeasurement& result) const;

    bool _isTurnedAround = false;
    bool _isSpacerShaft = false;
    bool _unknownCorrections = false;
    StandPictures _pictures;
    std::array<platform::ui::Element*, 2> _standS{};  // vertical, horizontal
    std::array<QPointer<platform::ui::Element>, 2> _activationButtons{};  // vertical, horizontal
    platform::ui::Element* _vertical = nullptr;
    platform::ui::Element* _horizontal = nullptr;
    platform::ui::Element* _correctionsBlockVertical = nullptr;
    platform::ui::Element* _correctionsBlockHorizontal = nullptr;
    std::pair<FieldArray, FieldArray> _correctionsFields;
    MeasuringStandDisplacementUI* _standDisplacementVertical = nullptr;
    MeasuringStandDisplacementUI* _standDisplacementHorizontal = nullptr;
    FeetCorrectionsFn getFeetCorrections;
    MachineViewFn getMachineViewResult;
    ResultMeasurement _resultMeasurement;
    ResultMeasurement _originalResultMeasurement;
    Grades _grades;
    QPointer<ActionButton> _virtualAlignmentButton;
    QPointer<ActionButton> _liveButton;
    bool _activeVirtualAlignment = false;
    VirtualAlignment* _virtualAlignment = nullptr;
    std::pair<std::vector<double>, std::vector<double>> _correctionVirtualShifts;
    ResultValues* _valuesVertical = nullptr;
    ResultValues* _valuesHorizontal = nullptr;
    std::shared_ptr<const int> _alive = std::make_shared<const int>(0);
};
