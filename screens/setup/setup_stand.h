#pragma once
// What the setup screens ask of the 3D stand: whether it has feet, the base-bound customisation,
// the setup labels and dimension fields, and the preset cameras. StandViewSetup serves it from
// the scene's MeasuringStandView; tests put a recording stand in its place.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "alignment/models/dimensions.h"
#include "screens/stand/measuring_stand_view.h"

class SetupStand {
public:
    using CameraType = MeasuringStandView::Cameras::Type;

    virtual ~SetupStand() = default;

    // The installed stand (the scene's own unless replaced); never none.
    static SetupStand& Current();
    // Replaces the installed stand; none goes back to the scene's own. Returns the previous one.
    static SetupStand* Install(SetupStand* stand);

    virtual bool FeetAvailable() const = 0;
    // Stores the flag in the machine setup and, when on, turns the setup camera to the side view.
    virtual void ToggleCustomizationBaseBound(bool value) = 0;
    virtual void ShowUI() = 0;
    virtual void HideUI() = 0;
    virtual bool HasDimensionField(DimensionsFields field) const = 0;
    virtual void SetFieldActive(DimensionsFields field, bool active) = 0;
    virtual void SetFieldText(DimensionsFields field, const std::string& text) = 0;
    virtual std::optional<std::string> FieldText(DimensionsFields field) const = 0;
    virtual void SetRpmText(const std::string& text) = 0;
    virtual void SetCouplingText(const std::string& text) = 0;
    virtual void SetActiveCamera(CameraType camera, bool disableAnimation) = 0;
    virtual void RotateByControls() = 0;
};

// Over MeasuringStandView::FindInstance(); every call does nothing while the scene has no stand.
class StandViewSetup : public SetupStand {
public:
    bool FeetAvailable() const override;
    void ToggleCustomizationBaseBound(bool value) override;
    void ShowUI() override;
    void HideUI() override;
    bool HasDimensionField(DimensionsFields field) const override;
    void SetFieldActive(DimensionsFields field, bool active) override;
    void SetFieldText(DimensionsFields field, const std::string& text) override;
    std::optional<std::string> FieldText(DimensionsFields field) const override;
    void SetRpmText(const std::string& text) override;
    void SetCouplingText(const std::string& text) override;
    void SetActiveCamera(CameraType camera, bool disableAnimation) override;
    void RotateByControls() override;

    // The pointer that orbits the setup camera.
    void SetInput(std::function<Stand::PointerInput()> pointer) { _pointer = std::move(pointer); }

private:
    Modules::DimensionField* Field(DimensionsFields field) const;
    std::function<Stand::PointerInput()> _pointer;
    std::string _rpmText;
    std::string _couplingText;
};
