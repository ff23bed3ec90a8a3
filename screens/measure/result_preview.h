/*
 * Declares two display elements: the result table, which is built whole by its constructor and
 * then fed through SetValues, and the numbered captions, which do not change after construction.
 * The table remembers the coupling its icons stand for, so that repeated results do not restyle
 * them.
 */
#pragma once
// The graded preview of the result so far (vertical and horizontal rows of an offset and an
// angularity, or of the spacer-shaft angularity and an angularity with a spacer-shaft coupling),
// and the captions of the overlay's quality and points half rings.
#include <QString>

#include "alignment/models/result_measurement.h"
#include "alignment/models/settings.h"
#include "ui/kit/custom_element.h"

namespace platform::ui {
class Label;
}

class ResultPreview : public CustomElement {
public:
    static constexpr const char* StyleResource = "ResultPreview";
    // These names are the contract with the style sheet. A new grade class must also be added to
    // ClearFieldClasses, or it would stick to the label after the next result.
    static constexpr const char* EXCELLENT_CLASS = "Excellent";
    static constexpr const char* ACCEPTABLE_CLASS = "Acceptable";
    static constexpr const char* BAD_CLASS = "Bad";
    static constexpr const char* Placeholder = "-";

    ResultPreview(const QString& className = {}, const QString& styleRes = StyleResource);

    void SetValues(const ResultMeasurement& result);
    // Changes the icons only; the left column's numbers follow with the next SetValues, which
    // takes the coupling from the settings model again.
    void ChangeCouplingType(Models::CouplingType couplingType);
    // Accepts null and needs no instance.
    static void ClearFieldClasses(platform::ui::Label* label);

    Models::CouplingType CouplingType() const { return _couplingType; }
    platform::ui::Label* VerticalLeft() const { return _verticalLeft; }
    platform::ui::Label* VerticalRight() const { return _verticalRight; }
    platform::ui::Label* HorizontalLeft() const { return _horizontalLeft; }
    platform::ui::Label* HorizontalRight() const { return _horizontalRight; }
    platform::ui::Element* VerticalLeftIcon() const { return _verticalLeftIcon; }
    platform::ui::Element* VerticalRightIcon() const { return _verticalRightIcon; }

private:
    platform::ui::Element* BuildBlock(const QString& axis, platform::ui::Label*& left, platform::ui::Label*& right,
                                      platform::ui::Element*& leftIcon, platform::ui::Element*& rightIcon);

    // Set once during construction and not replaced later, so the accessors return the same
    // elements throughout.
    platform::ui::Label* _verticalLeft = nullptr;
    platform::ui::Label* _verticalRight = nullptr;
    platform::ui::Label* _horizontalLeft = nullptr;
    platform::ui::Label* _horizontalRight = nullptr;
    platform::ui::Element* _verticalLeftIcon = nullptr;
    platform::ui::Element* _verticalRightIcon = nullptr;
    platform::ui::Element* _horizontalLeftIcon = nullptr;
    platform::ui::Element* _horizontalRightIcon = nullptr;
    // Has to agree with the icon classes BuildBlock starts with, because SetValues restyles only
    // on a difference.
    Models::CouplingType _couplingType = Models::CouplingType::Standard;
};

class ProgressBarLabels : public platform::ui::Element {
public:
    // Element name given to the points caption alone, so that it can be looked up apart from the
    // quality caption.
    static constexpr const char* PointsName = "ProgressBarPoints";

    ProgressBarLabels();
    static platform::ui::Element* CreateLabel(int n, const QString& text, const QString& name = {});
};
