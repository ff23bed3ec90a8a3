#pragma once
// Four signal bars of rising height, the first Level of them lit: a unit's link quality.
#include <QColor>
#include <array>

#include "platform/qt/element.h"
#include "platform/qt/painter2d.h"

class QualityConnection : public platform::ui::Element {
public:
    static constexpr float VIEW_SIZE = 20.0f;
    static constexpr float BAR_WIDTH = 3.392f;
    static constexpr unsigned MAX_LEVEL = 4;
    static constexpr std::array<float, 4> BAR_X = {0.0f, 5.554f, 11.07f, 16.61f};
    static constexpr std::array<float, 4> BAR_HEIGHTS = {4.64f, 9.28572f, 13.92852f, 20.0f};
    static inline const QColor COLOR_ACTIVE = QColor(255, 255, 255, 255);
    static inline const QColor COLOR_INACTIVE = QColor(81, 81, 81, 255);

    QualityConnection();

    unsigned Level() const { return _level; }
    // Values above 4 become 4.
    void SetLevel(unsigned level);

    void OnGenerateVisualContent(platform::ui::Painter2D& painter) const;

    static void RegisterMarkup();

private:
    unsigned _level = 0;
};
