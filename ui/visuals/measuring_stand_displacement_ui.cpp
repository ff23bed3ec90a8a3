/*
 * Builds two machine pictures, with an optional shaft between them, and tilts or shifts them on
 * request. The constructor sends both textures through one factory, keeps plain pointers to the
 * resulting containers and lines, and adds the containers as children. The three Apply methods
 * differ only in the part they address and, for the right-hand machine, a sideways correction;
 * they meet in Move, which works out the rotation at once and writes the styles from a scheduled
 * callback. Transitions set in the constructor animate those writes.
 */
#include "ui/visuals/measuring_stand_displacement_ui.h"

#include <QPointer>
#include <cmath>

#include "alignment/models/settings.h"

using platform::ui::Element;
using platform::ui::Length;
using platform::ui::TransitionSpec;
using platform::ui::Translate;

namespace {

const QColor BAD = QColor::fromRgbF(0.949f, 0.176f, 0.176f, 1.0f);
const QColor ACCEPTABLE = QColor::fromRgbF(0.949f, 0.549f, 0.263f, 1.0f);
const QColor EXCELLENT = QColor::fromRgbF(0.0f, 0.427f, 0.333f, 1.0f);

// Accepts null because the constructor passes the shaft pointer unconditionally, and that stays
// null for other coupling types.
void SetDisplacementTransition(Element* e) {
    if (!e) return;
    using D = MeasuringStandDisplacementUI;
    // Both properties share one duration and delay, so tilt and shift run as a single motion.
    // Changing only one of them would pull the two apart.
    e->Style().SetTransitions({TransitionSpec{"rotate", D::TransitionMs, D::TransitionDelayMs},
                               TransitionSpec{"translate", D::TransitionMs, D::TransitionDelayMs}});
}

}  // namespace

// The right picture has to exist before the shaft, whose height is read back from it. The child
// order is left machine, shaft, right machine.
MeasuringStandDisplacementUI::MeasuringStandDisplacementUI(platform::ui::TexturePtr leftPicture,
                                                           platform::ui::TexturePtr rightPicture, float maxWidth,
                                                           float maxHeight, float anchorAxis, bool isVertical,
                                                           Grade evaluation, bool disableLines)
    : CustomElement(StyleResource) {
    AddToClassList("measuring-stand-displacement");
    // With disableLines set, the Line pointers stay null, and later code has to check them.
    const Picture s = CreatePictureCorrection(leftPicture, maxWidth, maxHeight, anchorAxis, isVertical, evaluation,
                                              disableLines);
    const Picture m = CreatePictureCorrection(rightPicture, maxWidth, maxHeight, anchorAxis, isVertical, evaluation,
                                              disableLines);
    _standS = s.Container;
    _lineS = s.Line;
    _standM = m.Container;
    _lineM = m.Line;
    _standS->AddToClassList("measuring-stand-displacement__picture--s");
    _standM->AddToClassList("measuring-stand-displacement__picture--m");
    HierarchyAdd(_standS);

    // The coupling type is read once, here; changing the setting later neither adds nor removes
    // the shaft of an existing element.
    const auto* settings = Models::Settings::Instance();
    if (settings && settings->CouplingType() == Models::CouplingType::SpacerShaft) {
        auto texture = platform::ui::Resources::LoadTexture(isVertical ? "results/spacer-shaft-vertical"
                                                                       : "results/spacer-shaft-horizontal");
        auto* shaft = new platform::ui::Image();
        shaft->AddToClassList("measuring-stand-displacement__spacer-shaft");
        shaft->SetTexture(texture);
        // This is the pixel height the factory wrote on the right-hand container, so the shaft
        // matches the machine's fitted height and not the height limit.
        const float height = _standM->Style().Height().value_or(Length::Px(0)).Value;
        // A missing texture counts as 1 x 1, which gives a square shaft.
        const QSizeF natural = texture ? texture->NaturalSize() : QSizeF(1, 1);
        // The width follows from the height: a 200 x 100 texture at height 80 has aspect 2 and
        // becomes 160 wide. The check avoids dividing by a zero height.
        const float aspect = natural.height() > 0 ? float(natural.width() / natural.height()) : 1.0f;
        shaft->Style().SetHeight(Length::Px(height));
        shaft->Style().SetWidth(Length::Px(aspect * height));
        shaft->SetPickingMode(platform::ui::PickingMode::Ignore);
        _spacerShaft = shaft;
        HierarchyAdd(_spacerShaft);
    }
    HierarchyAdd(_standM);
    SetDisplacementTransition(_standM);
    SetDisplacementTransition(_standS);
    SetDisplacementTransition(_spacerShaft);
}

// Without textures FitSize returns the limits themselves, here 0 x 0, so the pictures take no
// room, although both axis lines are still created.
MeasuringStandDisplacementUI::MeasuringStandDisplacementUI()
    : MeasuringStandDisplacementUI(nullptr, nullptr, 0, 0, 0, false, Grade::Excellent, false) {}

QSizeF MeasuringStandDisplacementUI::FitSize(QSizeF natural, float maxWidth, float maxHeight) {
    // Covers a missing texture too: a default QSizeF is -1 x -1, so the picture fills the whole
    // limit box.
    if (natural.width() <= 0 || natural.height() <= 0) return {maxWidth, maxHeight};
    const double aspect = natural.width() / natural.height();
    // Tries the full height first and falls back to the full width if that is too wide. 400 x 200
    // within 300 x 200 would need width 400, so it becomes 300 x 150; 200 x 200 keeps 200 x 200.
    // Smaller pictures are scaled up as well.
    if (aspect * maxHeight > maxWidth) return {maxWidth, maxWidth / aspect};
    return {aspect * maxHeight, maxHeight};
}

// Returns a container holding the image and, unless disabled, the axis line. Tilting the container
// therefore carries the line along with the picture.
MeasuringStandDisplacementUI::Picture MeasuringStandDisplacementUI::CreatePictureCorrection(
    const platform::ui::TexturePtr& sprite, float maxWidth, float maxHeight, float anchorAxis, bool isVertical,
    Grade evaluation, bool disableLine) {
    Picture picture;
    picture.Container = new Element();
    picture.Container->AddToClassList("measuring-stand-displacement__picture");
    picture.Container->SetPickingMode(platform::ui::PickingMode::Ignore);
    auto* image = new platform::ui::Image();
    image->AddToClassList("measuring-stand-displacement__image");
    image->SetPickingMode(platform::ui::PickingMode::Ignore);
    image->SetTexture(sprite);
    const QSizeF size = FitSize(sprite ? sprite->NaturalSize() : QSizeF(), maxWidth, maxHeight);
    // Image and container get the same size, so a percentage position of the line refers to the
    // picture itself. The cast gives both list entries one common pointer type.
    for (Element* e : {static_cast<Element*>(image), picture.Container}) {
        e->Style().SetWidth(Length::Px(float(size.width())));
        e->Style().SetHeight(Length::Px(float(size.height())));
    }
    picture.Container->HierarchyAdd(image);
    if (!disableLine) {
        picture.Line = new Element();
        picture.Line->AddToClassList("measuring-stand-displacement__line");
        picture.Line->SetPickingMode(platform::ui::PickingMode::Ignore);
        picture.Line->Style().SetBackgroundColor(GetEvaluationColor(evaluation));
        // Zero stands for "not given", so it cannot request a line at the very top. Vertical views
        // then use the default, while horizontal ones get no inline position.
        if (anchorAxis != 0.0f) {
            picture.Line->Style().SetTop(Length::Percent(anchorAxis));
        } else if (isVertical) {
            picture.Line->Style().SetTop(Length::Percent(DefaultVerticalLineTopPercent));
        }
        picture.Container->HierarchyAdd(picture.Line);
    }
    return picture;
}

// The sign is inverted: with a limit of 10, a factor of 0.5 gives -5 degrees and -0.5 gives 3.75.
// Both branches meet at zero, so there is no jump between them.
float MeasuringStandDisplacementUI::Rotation(float fissureFactor, float limitAngleFissure) {
    return fissureFactor >= 0 ? -(limitAngleFissure * fissureFactor) : -(0.75f * limitAngleFissure * fissureFactor);
}

// Returns a sideways shift in pixels, never negative for a non-negative limit. With limit 20, a
// vertical factor of 0.5 gives 0.5 * 20 * 0.5 = 5, plus 1 without a spacer shaft; a horizontal
// view gives 5 for -0.5 and 0 for 0.5.
float MeasuringStandDisplacementUI::CalculateAngleCompensation(float fissureFactor, float limitDistanceOffset,
                                                               bool isVertical, bool isSpacerShaft) {
    float compensation = 0;
    if ((isVertical && fissureFactor > 0) || (!isVertical && fissureFactor < 0))
        compensation = std::fabs(fissureFactor) * limitDistanceOffset * 0.5f;
    if (isVertical && !isSpacerShaft) compensation += 1.0f;
    return compensation;
}

// Sets absolute values, not increments, so calling it twice with the same factors ends in the same
// pose.
void MeasuringStandDisplacementUI::Move(Element* part, float fissureFactor, std::optional<float> offsetFactor,
                                        float x, float limitDistanceOffset, float limitAngleFissure) {
    if (!part) return;
    // The part may be destroyed during the delay; the weak pointer then turns null and the
    // callback does nothing. The other values are copied, so the callback does not depend on this
    // object.
    QPointer<Element> target(part);
    const float rotation = Rotation(fissureFactor, limitAngleFissure);
    Schedule()
        .Execute([target, rotation, offsetFactor, x, limitDistanceOffset] {
            if (!target) return;
            target->Style().SetRotate(rotation);
            // Without an offset factor the earlier translation stays in place and x is not used.
            // With factor 0.5 and limit 20 the vertical shift is -10 percent.
            if (offsetFactor)
                target->Style().SetTranslate(
                    Translate{Length::Px(x), Length::Percent(-(*offsetFactor * limitDistanceOffset))});
        })
        ->StartingIn(DisplacementDelayMs);
}

// The compensation reaches the picture only together with an offset factor, because Move writes
// both axes in one translation.
void MeasuringStandDisplacementUI::ApplyDisplacement(float fissureFactor, std::optional<float> offsetFactor,
                                                     bool angleCompensation, bool isVertical, bool isSpacerShaft,
                                                     float limitDistanceOffset, float limitAngleFissure) {
    const float x = angleCompensation
                        ? CalculateAngleCompensation(fissureFactor, limitDistanceOffset, isVertical, isSpacerShaft)
                        : 0.0f;
    Move(_standM, fissureFactor, offsetFactor, x, limitDistanceOffset, limitAngleFissure);
}

void MeasuringStandDisplacementUI::ApplyDisplacementToStandS(float fissureFactor, std::optional<float> offsetFactor,
                                                             float limitDistanceOffset, float limitAngleFissure) {
    Move(_standS, fissureFactor, offsetFactor, 0.0f, limitDistanceOffset, limitAngleFissure);
}

// Does nothing when the element was built without a shaft, since Move returns on null.
void MeasuringStandDisplacementUI::ApplyDisplacementToSpacerShaft(float fissureFactor,
                                                                  std::optional<float> offsetFactor,
                                                                  float limitDistanceOffset, float limitAngleFissure) {
    Move(_spacerShaft, fissureFactor, offsetFactor, 0.0f, limitDistanceOffset, limitAngleFissure);
}

QColor MeasuringStandDisplacementUI::GetEvaluationColor(Grade evaluation) {
    switch (evaluation) {
        case Grade::Excellent: return EXCELLENT;
        case Grade::Acceptable: return ACCEPTABLE;
        case Grade::Bad: return BAD;
    }
    // Reached only by a value outside the three grades, which shows as opaque white.
    return QColor::fromRgbF(1, 1, 1, 1);
}

// Recolours existing lines only; it does not create lines for an element built with them disabled.
void MeasuringStandDisplacementUI::UpdateEvaluationLinesColor(Grade evaluation) {
    const QColor color = GetEvaluationColor(evaluation);
    if (_lineM) _lineM->Style().SetBackgroundColor(color);
    if (_lineS) _lineS->Style().SetBackgroundColor(color);
}
