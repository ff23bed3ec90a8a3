#pragma once
// The table of grid points beside the 3D grid: each point's name with its measured value (or, on
// the result screen, its deviation from the reference). It marks and follows the current point,
// and a tap on a row makes that point current.
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "geometry/model/grid_point.h"
#include "geometry/screens/screen_manager.h"
#include "geometry/screens/screen_type.h"
#include "platform/core/reactive.h"
#include "platform/qt/scroll_view.h"
#include "platform/qt/text_element.h"

namespace Geometry {

class ListMeasurement : public Libraries::ScreenManager<ScreenType>::FlowingScreenUI {
public:
    static constexpr const char* StyleResource = "ListMeasurement";
    // Where the geometry list stands and how its rows look, over the shared list look.
    static constexpr const char* GeometryStyleResource = "GeometryListMeasurement";
    static constexpr const char* ROOT = "list-measurement";
    static constexpr const char* HEADER = "header";
    static constexpr const char* SCROLL_ITEMS = "scroll-items";
    static constexpr const char* CELL_ROW = "cell-row";
    static constexpr const char* CELL_ROW_ACTIVE = "cell-row--active";
    static constexpr const char* CELL = "cell";
    static constexpr const char* CELL_VALUE = "cell--value";
    static constexpr const char* FULL = "full";
    static constexpr float SCROLL_SECONDS = 0.35f;

    explicit ListMeasurement(const QString& className = {});
    ~ListMeasurement() override;

    void Show() override;
    void Dispose() override;
    void RefreshVisibleValues();

    static QString ToCellText(std::optional<float> value);
    // "A1" for (0, 0), "C5" for (4, 2).
    static QString GetPointName(GridPoint point);

    platform::ui::ScrollView* ScrollBox() const { return _scrollBox; }
    platform::ui::Element* ActiveCellRow() const { return _activeCellRow; }
    // Null outside the list's grid.
    platform::ui::Element* RowAt(GridPoint point) const;
    platform::ui::Label* ValueAt(GridPoint point) const;

private:
    struct Cell {
        platform::ui::Element* Row = nullptr;
        platform::ui::Label* Value = nullptr;
    };
    void DrawCells(int horizontalCount, int verticalCount);
    Cell CreateCellRow(int x, int y, std::optional<float> value);
    void SetActiveCellRow(int x, int y);
    void SetValueCell(int x, int y, std::optional<float> value);
    void SmoothScrollTo(platform::ui::Element* row, float duration);
    std::optional<float> GetDisplayValue(int x, int y) const;
    const Cell* CellAt(int x, int y) const;

    std::vector<std::vector<Cell>> _cells;
    platform::ui::ScrollView* _scrollBox;
    platform::ui::Element* _activeCellRow = nullptr;
    std::array<platform::Unsubscribe, 4> _unBinds;
    platform::ui::ScheduledItemPtr _scrollStep;
    platform::ui::ScheduledItemPtr _scrollAnimation;
};

}  // namespace Geometry
