#pragma once
// The entry fields of virtual alignment: one over every free correction field; a tap opens the
// numeric keypad for that foot, and each confirmed number is handed to the owner as the foot's
// move in that plane.
#include <QPointer>
#include <QRect>
#include <QSize>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/qt/text_element.h"
#include "screens/results/correction_field.h"
#include "ui/kit/custom_element.h"

class DigitalPad;

class VirtualAlignment : public CustomElement {
public:
    static constexpr const char* StyleResource = "VirtualAlignment";
    static constexpr int RevealDelayMs = 100;
    using FieldChanged = std::function<void(int index, bool isVertical, double value)>;

    VirtualAlignment(const std::vector<CorrectionField*>& vertical, const std::vector<CorrectionField*>& horizontal,
                     FieldChanged onFieldChanged, bool isTurnedAround);

    void Hide();
    platform::ui::Label* GetField(int index, bool isVertical) const;
    DigitalPad* Pad() const { return _digitalPad; }
    std::pair<int, bool> ActiveField() const { return _activeField; }
    // Places every entry field over its correction field (after layout changes).
    void PlaceFields();
    // The keypad's confirm with a number (what its confirm key does).
    void Confirm(float value);
    // What the keypad must leave in sight besides the field it types into (the result values).
    void KeepInSight(std::vector<QWidget*> widgets);

    // Where a keypad of this size stands in the area: at the top, right of the values in sight or
    // at the area's right edge (the preferred side first), clear of the values and of every entry
    // field; none when neither side is clear.
    static std::optional<QRect> KeypadBox(QRect area, QSize pad, bool left, const std::vector<QRect>& inSight,
                                          const std::vector<QRect>& fields);
    static constexpr int KeypadMarginPx = 24;
    static constexpr int KeypadGapPx = 8;
    // The keypad's narrower form, for windows where the full one leaves no side clear.
    static constexpr const char* StyleKeypadNarrow = "keypad-narrow";

    static QString FormatShift(double value);

private:
    void CreateField(CorrectionField* correctionField, int index, bool isVertical);
    void OnFieldClicked(int index, bool isVertical);
    void CloseKeypad();
    void PlaceKeypad(bool left);

    bool _isTurnedAround;
    FieldChanged _onFieldChanged;
    std::pair<std::vector<platform::ui::Label*>, std::vector<platform::ui::Label*>> _fields;
    std::pair<std::vector<CorrectionField*>, std::vector<CorrectionField*>> _targets;
    std::pair<int, bool> _activeField{-1, true};
    DigitalPad* _digitalPad = nullptr;
    std::vector<QPointer<QWidget>> _inSight;
};
