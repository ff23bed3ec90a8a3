/*
 * Declares a common interface for ring views, its implementations and the state objects they hand
 * out. A view is first bound to the layout with Initialize, then driven by progress and rotation
 * calls, and its look can be saved and put back through an opaque state. Views hold their widgets
 * through weak pointers and check them on use, so calls before binding or after the layout is gone
 * have no effect. The angle and points views differ only in their element name, method type and
 * state type.
 */
#pragma once
// One ring view per measurement method: each turns the method's view data into states of its
// ring widget. The overlay owns the five views and routes every call to the view of the data's
// method.
#include <QPointer>
#include <array>
#include <memory>
#include <vector>

#include "alignment/measure/measurement.h"
#include "alignment/measure/measurement_method_view_data.h"
#include "platform/qt/element.h"
#include "platform/qt/text_element.h"
#include "ui/visuals/radial_sector.h"
#include "ui/visuals/radial_tick_segmented.h"
#include "ui/visuals/radial_tick_sweep.h"

// Callers hold a state through this base without seeing its content. The virtual destructor makes
// the type polymorphic, which the dynamic_cast in the views' ApplyState path requires.
class IMeasurementMethodViewState {
public:
    virtual ~IMeasurementMethodViewState() = default;
};

class IMeasurementMethodView {
public:
    virtual ~IMeasurementMethodView() = default;
    virtual MeasurementMethodType MethodType() const = 0;
    virtual platform::ui::Element* RootElement() const = 0;
    // Has to run before the other calls take effect. A null root unbinds the view, and calling it
    // again binds it to a new layout.
    virtual void Initialize(platform::ui::Element* root) = 0;
    virtual void Show(MeasurementMethodViewData& data) = 0;
    virtual void Hide() = 0;
    // Takes the current totals in the view data, not a step, and compares them with what is
    // already drawn. The views declared here make no use of duration.
    virtual void UpdateProgress(MeasurementMethodViewData& data, MeasurementStage stage, int duration) = 0;
    virtual void OnHeadsRotation(MeasurementMethodViewData& data, float angle) = 0;
    virtual void Refresh() = 0;
    // Returns null while the view has no ring, so callers must expect an empty result.
    virtual std::shared_ptr<IMeasurementMethodViewState> CaptureState() = 0;
    // The state stays owned by the caller. Null, or a state from a different method's view, leaves
    // the ring unchanged.
    virtual void ApplyState(const IMeasurementMethodViewState* state) = 0;
};

// Shows three fixed positions, addressed by index, as ring sectors with matching labels. A
// measured position is hidden and the next one highlighted, so the point count alone decides the
// picture.
class ClockMethodView : public IMeasurementMethodView {
public:
    static constexpr const char* HIGHLIGHTED = "highlighted";
    static constexpr const char* ACTIVE = "active";
    static constexpr const char* HIDDEN = "hidden";

    // The defaults mean that no class is set, and they also stand in for a label that was not
    // found.
    struct LabelState {
        bool Hidden = false;
        bool Highlighted = false;
        bool Active = false;
    };
    struct ViewState : IMeasurementMethodViewState {
        RadialSector::State RadialState;
        // Follows the index order of the label array.
        std::vector<LabelState> LabelStates;
        std::vector<int> HiddenLabelHistory;  // top first
    };

    MeasurementMethodType MethodType() const override { return MeasurementMethodType::Oclock; }
    platform::ui::Element* RootElement() const override { return _container; }
    void Initialize(platform::ui::Element* root) override;
    void Show(MeasurementMethodViewData& data) override;
    void Hide() override;
    void UpdateProgress(MeasurementMethodViewData& data, MeasurementStage stage, int duration) override;
    void OnHeadsRotation(MeasurementMethodViewData& data, float angle) override;
    void Refresh() override {}
    std::shared_ptr<IMeasurementMethodViewState> CaptureState() override;
    void ApplyState(const IMeasurementMethodViewState* state) override;

    RadialSector* Ring() const { return _radialSector; }
    // Out-of-range indices give null instead of reading past the array, and so does a label that
    // has been destroyed, so callers check the result.
    platform::ui::Label* ClockLabel(int i) const { return i >= 0 && i < 3 ? _clockLabels[static_cast<size_t>(i)].data() : nullptr; }

private:
    void ClearActiveCache();
    void ClearLabels();
    void SetLabelClassAlone(int index, const char* cls);

    // Weak: the elements belong to the layout, which may go first.
    QPointer<platform::ui::Element> _container;
    // Doubles as the sign that the view is bound: while it is null, the view's calls return at
    // once.
    QPointer<RadialSector> _radialSector;
    std::array<QPointer<platform::ui::Label>, 3> _clockLabels{};
    // Holds the indices of labels hidden along with their sectors, so an undo can show the same
    // ones again in reverse order.
    std::vector<int> _hiddenLabelHistory;  // back = top
    // While this is false, the two fields below carry no meaning and the next rotation repaints.
    bool _hasLastActiveState = false;
    int _lastActiveIndex = -1;
    bool _lastMeasurebleValue = false;
};

// The angle and points methods share one view: a sector on the tick ring per measured point.
class TickRingMethodView : public IMeasurementMethodView {
public:
    // Serves as the base for the two methods' states, so the shared code can fill in the ring part
    // without knowing the final type.
    struct ViewState : IMeasurementMethodViewState {
        RadialTickSegmented::State RadialState;
    };
    platform::ui::Element* RootElement() const override { return _radial; }
    void Initialize(platform::ui::Element* root) override;
    void Show(MeasurementMethodViewData& data) override;
    void Hide() override;
    void UpdateProgress(MeasurementMethodViewData& data, MeasurementStage stage, int duration) override;
    void OnHeadsRotation(MeasurementMethodViewData& data, float angle) override;
    void Refresh() override;
    std::shared_ptr<IMeasurementMethodViewState> CaptureState() override;
    void ApplyState(const IMeasurementMethodViewState* state) override;
    RadialTickSegmented* Ring() const { return _radial; }

protected:
    // Name under which the ring is looked up in the layout, which lets two views of one class find
    // separate rings.
    virtual const char* ElementName() const = 0;
    virtual std::shared_ptr<ViewState> NewState() const = 0;
    // Must be true only for states made by the same subclass's NewState, because ApplyState casts
    // without a further check.
    virtual bool OwnsState(const IMeasurementMethodViewState* state) const = 0;
    QPointer<RadialTickSegmented> _radial;
};

class MirelAngleMethodView : public TickRingMethodView {
public:
    // Adds no data; its separate type is what lets OwnsState refuse a state from the points view.
    struct ViewState : TickRingMethodView::ViewState {};
    MeasurementMethodType MethodType() const override { return MeasurementMethodType::MirelAngle; }

protected:
    const char* ElementName() const override { return "MirelAngle"; }
    std::shared_ptr<TickRingMethodView::ViewState> NewState() const override { return std::make_shared<ViewState>(); }
    bool OwnsState(const IMeasurementMethodViewState* s) const override { return dynamic_cast<const ViewState*>(s); }
};

class MirelPointsMethodView : public TickRingMethodView {
public:
    // A type of its own, for the same reason as in the angle view.
    struct ViewState : TickRingMethodView::ViewState {};
    MeasurementMethodType MethodType() const override { return MeasurementMethodType::MirelPoints; }

protected:
    const char* ElementName() const override { return "MirelPoints"; }
    std::shared_ptr<TickRingMethodView::ViewState> NewState() const override { return std::make_shared<ViewState>(); }
    bool OwnsState(const IMeasurementMethodViewState* s) const override { return dynamic_cast<const ViewState*>(s); }
};

// Follows the head angle continuously and does not count points, which is why Show and
// UpdateProgress are empty. Clearing the sweep is left to Hide and Refresh.
class MirelSpinMethodView : public IMeasurementMethodView {
public:
    struct ViewState : IMeasurementMethodViewState {
        RadialTickSweep::State SweepState;
    };
    MeasurementMethodType MethodType() const override { return MeasurementMethodType::MirelSpin; }
    platform::ui::Element* RootElement() const override { return _tickSweep; }
    void Initialize(platform::ui::Element* root) override;
    void Show(MeasurementMethodViewData&) override {}
    void Hide() override;
    void UpdateProgress(MeasurementMethodViewData&, MeasurementStage, int) override {}
    void OnHeadsRotation(MeasurementMethodViewData& data, float angle) override;
    void Refresh() override;
    std::shared_ptr<IMeasurementMethodViewState> CaptureState() override;
    void ApplyState(const IMeasurementMethodViewState* state) override;
    RadialTickSweep* Ring() const { return _tickSweep; }

private:
    QPointer<RadialTickSweep> _tickSweep;
};

// Keeps nothing but the ring pointer. Measured, hovered and recommended sectors are read from and
// written to the view data, so the same data object has to be passed from call to call.
class MirelSectorMethodView : public IMeasurementMethodView {
public:
    struct ViewState : IMeasurementMethodViewState {
        RadialSector::State RadialState;
    };
    MeasurementMethodType MethodType() const override { return MeasurementMethodType::MirelSector; }
    platform::ui::Element* RootElement() const override { return _radial; }
    void Initialize(platform::ui::Element* root) override;
    void Show(MeasurementMethodViewData&) override {}
    void Hide() override;
    void UpdateProgress(MeasurementMethodViewData& data, MeasurementStage stage, int duration) override;
    void OnHeadsRotation(MeasurementMethodViewData& data, float angle) override;
    void Refresh() override {}
    std::shared_ptr<IMeasurementMethodViewState> CaptureState() override;
    void ApplyState(const IMeasurementMethodViewState* state) override;
    RadialSector* Ring() const { return _radial; }

    // Takes the first two sectors in the order they were measured, in degrees; swapping them
    // changes the result.
    static int ResolveNextAfterTwo(int first, int second);
    static int OffsetSector(int sector, int offset);
    // Maps 0, 45 .. 315 to 0 .. 7. The division drops the remainder, so IndexToAngle restores the
    // input only for multiples of 45.
    static int SectorToIndex(int sector) { return sector / 45; }
    static int IndexToAngle(int index) { return index * 45; }
    static float SectorToAngle(int sector) { return static_cast<float>(sector); }
    static void RemoveSecondPointHighlights(RadialSector& ring, MirelSectorMethodViewData& data);

private:
    QPointer<RadialSector> _radial;
};
