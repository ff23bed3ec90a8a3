/*
 * Draws one row per grid point and keeps its text and highlight in step with the models. A change
 * of grid size rebuilds the rows, a new reading updates one cell, a new result refreshes the
 * values, and a change of the current point moves the highlight and scrolls to it. Which number a
 * cell shows depends on the active screen, and GetDisplayValue decides that for both drawing and
 * refreshing.
 */
#include "geometry/screens/list_measurement.h"

#include <algorithm>

#include "core/l10n/i18n.h"
#include "geometry/model/measurement_model.h"
#include "geometry/model/result_model.h"
#include "geometry/model/setup_model.h"
#include "geometry/screens/geometry_screen_manager.h"
#include "platform/core/frame_loop.h"

namespace Geometry {

namespace {
// One letter per row, which is why GetPointName accepts rows 0 to 25 only.
constexpr const char* ROW_NAMES = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
}

ListMeasurement::ListMeasurement(const QString& className) {
    _flowingScreens = {ScreenType::Measurement, ScreenType::Result};
    if (auto sheet = Libraries::screen_manager_detail::LoadSheet(StyleResource)) AddStyleSheet(sheet);
    if (auto sheet = Libraries::screen_manager_detail::LoadSheet(GeometryStyleResource)) AddStyleSheet(sheet);
    AddToClassList(ROOT);
    if (!className.isEmpty()) AddToClassList(className);

    const auto& texts = Internationalization::I18n::Current();
    auto* header = new platform::ui::Element();
    header->AddToClassList(HEADER);
    for (const auto& caption : {texts.geometry.Point, texts.common.Value}) {
        auto* cell = new platform::ui::Label(QString::fromStdString(caption));
        cell->AddToClassList(CELL);
        header->Add(cell);
    }
    // The size reaction below draws into this box, so it has to exist before the models are bound.
    _scrollBox = new platform::ui::ScrollView();
    _scrollBox->AddToClassList(SCROLL_ITEMS);
    Add(header);
    Add(_scrollBox);

    auto* setup = SetupModel::Instance();
    auto* measurement = MeasurementModel::Instance();
    auto* result = ResultModel::Instance();
    if (measurement) {
        _unBinds[0] = measurement->OnPointMeasured.Subscribe(
            [this](int x, int y, std::optional<float> value) { SetValueCell(x, y, value); });
    }
    if (setup) {
        // Both lengths travel as one pair, so a change in either direction redraws the table.
        _unBinds[1] = platform::Reaction<std::pair<int, int>>(
            setup->Lifetime(), [setup] { return std::pair{setup->HorizontalLength(), setup->VerticalLength()}; },
            [this](const std::pair<int, int>& size) { DrawCells(size.first, size.second); }, true);
    }
    if (measurement) {
        _unBinds[2] = platform::Reaction<GridPoint>(
            measurement->Lifetime(), [measurement] { return measurement->CurrentMeasurementPoint(); },
            [this](const GridPoint& p) { SetActiveCellRow(p.Column, p.Row); }, false);
    }
    if (result) {
        _unBinds[3] = platform::Reaction<ResultModel::ResultPtr>(
            result->Lifetime(), [result] { return result->Result(); },
            [this](const ResultModel::ResultPtr&) { RefreshVisibleValues(); }, false);
    }
}

ListMeasurement::~ListMeasurement() { Dispose(); }

// The cells may still hold the numbers of the other screen, and SetValueCell skips readings while
// the result screen is active, so the texts are fetched again on each show.
void ListMeasurement::Show() {
    FlowingScreenUI::Show();
    RefreshVisibleValues();
}

void ListMeasurement::Dispose() {
    for (auto& undo : _unBinds) {
        if (undo) {
            // The slot is emptied before its undo runs, so a second Dispose, such as the one from
            // the destructor, finds nothing left to undo.
            auto u = std::move(undo);
            undo = nullptr;
            u();
        }
    }
}

QString ListMeasurement::ToCellText(std::optional<float> value) {
    if (!value) return "???";
    QString text = QString::number(static_cast<double>(*value), 'f', 2);
    // A deviation that rounds to zero reads 0.00, not -0.00.
    if (text == "-0.00") text = "0.00";
    return text;
}

// The row picks the letter and the column the number, counted from one. A row beyond the alphabet
// gives an empty name; the column is not checked.
QString ListMeasurement::GetPointName(GridPoint point) {
    if (point.Row < 0 || point.Row >= 26) return {};
    return QString(QChar(ROW_NAMES[point.Row])) + QString::number(point.Column + 1);
}

// Cells are stored row first, so y selects the outer vector. Negative indexes are refused before
// the casts, which would turn them into huge sizes. The returned pointer holds only until
// DrawCells replaces the vectors.
const ListMeasurement::Cell* ListMeasurement::CellAt(int x, int y) const {
    if (y < 0 || x < 0 || y >= static_cast<int>(_cells.size())) return nullptr;
    if (x >= static_cast<int>(_cells[static_cast<size_t>(y)].size())) return nullptr;
    return &_cells[static_cast<size_t>(y)][static_cast<size_t>(x)];
}

platform::ui::Element* ListMeasurement::RowAt(GridPoint p) const {
    auto* cell = CellAt(p.Column, p.Row);
    return cell ? cell->Row : nullptr;
}

platform::ui::Label* ListMeasurement::ValueAt(GridPoint p) const {
    auto* cell = CellAt(p.Column, p.Row);
    return cell ? cell->Value : nullptr;
}

void ListMeasurement::DrawCells(int horizontalCount, int verticalCount) {
    GridPoint current;
    if (auto* measurement = MeasurementModel::Instance()) current = measurement->CurrentMeasurementPoint();
    // A negative count is raised to zero first, because as a size_t it would ask for an enormous
    // vector.
    _cells.assign(static_cast<size_t>(std::max(verticalCount, 0)), std::vector<Cell>(static_cast<size_t>(std::max(horizontalCount, 0))));
    // The old highlighted row goes away with the Clear below; SetActiveCellRow would otherwise try
    // to change its class.
    _activeCellRow = nullptr;
    _scrollBox->Clear();
    for (int y = 0; y < verticalCount; ++y) {
        for (int x = 0; x < horizontalCount; ++x) {
            Cell cell = CreateCellRow(x, y, GetDisplayValue(x, y));
            _cells[static_cast<size_t>(y)][static_cast<size_t>(x)] = cell;
            _scrollBox->Add(cell.Row);
            // Comes after the cell is stored, since SetActiveCellRow looks the row up in _cells.
            // If the current point lies outside the new grid, no row is highlighted.
            if (current == GridPoint{x, y}) SetActiveCellRow(x, y);
        }
    }
    // Set from six points on: a 3 by 2 grid has it, a 5 by 1 grid does not.
    EnableInClassList(FULL, horizontalCount * verticalCount > 5);
}

ListMeasurement::Cell ListMeasurement::CreateCellRow(int x, int y, std::optional<float> value) {
    // The tap only changes the model; the highlight follows through the reaction on the current
    // point, so taps and changes from elsewhere take the same path.
    auto* row = new platform::ui::Button([x, y] {
        if (auto* measurement = MeasurementModel::Instance()) measurement->SetCurrentPoint({x, y});
    });
    row->AddToClassList(CELL_ROW);
    auto* name = new platform::ui::Label(GetPointName({x, y}));
    name->AddToClassList(CELL);
    // Lets the pointer pass through the label to the row button beneath it.
    name->SetPickingMode(platform::ui::PickingMode::Ignore);
    auto* valueLabel = new platform::ui::Label(ToCellText(value));
    valueLabel->AddToClassList(CELL);
    valueLabel->AddToClassList(CELL_VALUE);
    valueLabel->SetPickingMode(platform::ui::PickingMode::Ignore);
    row->Add(name);
    row->Add(valueLabel);
    return {row, valueLabel};
}

void ListMeasurement::SetActiveCellRow(int x, int y) {
    if (_activeCellRow) _activeCellRow->RemoveFromClassList(CELL_ROW_ACTIVE);
    _activeCellRow = nullptr;
    auto* cell = CellAt(x, y);
    if (!cell || !cell->Row) return;
    _activeCellRow = cell->Row;
    _activeCellRow->AddToClassList(CELL_ROW_ACTIVE);
    SmoothScrollTo(_activeCellRow, SCROLL_SECONDS);
}

void ListMeasurement::SetValueCell(int x, int y, std::optional<float> value) {
    if (_cells.empty()) return;
    auto* cell = CellAt(x, y);
    if (!cell || !cell->Value) return;
    // The cells show residuals here, and a measured value must not overwrite one of them.
    if (auto* manager = ScreenManager::Instance(); manager && manager->IsActive(ScreenType::Result)) return;
    cell->Value->SetText(ToCellText(value));
}

void ListMeasurement::RefreshVisibleValues() {
    for (int y = 0; y < static_cast<int>(_cells.size()); ++y) {
        for (int x = 0; x < static_cast<int>(_cells[static_cast<size_t>(y)].size()); ++x) {
            if (auto* label = _cells[static_cast<size_t>(y)][static_cast<size_t>(x)].Value) {
                label->SetText(ToCellText(GetDisplayValue(x, y)));
            }
        }
    }
}

std::optional<float> ListMeasurement::GetDisplayValue(int x, int y) const {
    auto* manager = ScreenManager::Instance();
    if (manager && manager->IsActive(ScreenType::Result)) {
        auto* result = ResultModel::Instance();
        auto shown = result ? result->Result() : nullptr;
        // The result has its own dimensions, which need not match the table's, so each row's
        // length is checked as well.
        if (!shown || y < 0 || x < 0 || y >= static_cast<int>(shown->Residuals.size()) ||
            x >= static_cast<int>(shown->Residuals[static_cast<size_t>(y)].size())) {
            return std::nullopt;
        }
        return shown->Residuals[static_cast<size_t>(y)][static_cast<size_t>(x)];
    }
    auto* measurement = MeasurementModel::Instance();
    if (!measurement || x < 0 || y < 0 || x >= SetupModel::MAX_LENGTH || y >= SetupModel::MAX_LENGTH) return std::nullopt;
    return measurement->MeasurementPoints()[static_cast<size_t>(y)][static_cast<size_t>(x)];
}

// Finds the end offset by letting ScrollTo jump there, reads it, puts the old offset back and then
// moves between the two in equal proportion to time. Pausing both earlier steps keeps two
// animations from pulling at the same box.
void ListMeasurement::SmoothScrollTo(platform::ui::Element* row, float duration) {
    if (_scrollStep) _scrollStep->Pause();
    if (_scrollAnimation) _scrollAnimation->Pause();
    // DrawCells can remove the row before the delayed step runs; the guarded pointer is then null
    // and the step does nothing.
    QPointer<platform::ui::Element> target = row;
    _scrollStep = _scrollBox->Schedule().Execute([this, target, duration] {
        if (!target) return;
        const int from = _scrollBox->ScrollOffset().y();
        _scrollBox->ScrollTo(target);
        const int to = _scrollBox->ScrollOffset().y();
        _scrollBox->SetScrollOffset({0, from});
        const int64_t start = platform::FrameLoop::Current().NowMs();
        const int64_t lengthMs = static_cast<int64_t>(duration * 1000.0f);
        _scrollAnimation = _scrollBox->Schedule().Execute([this, from, to, start, lengthMs] {
            const int64_t now = platform::FrameLoop::Current().NowMs();
            // A length of zero or less counts as finished, which avoids dividing by zero. With 350
            // ms from offset 100 to 300, t is 0.5 after 175 ms and the offset is 200; the cap at 1
            // makes the last step land exactly on the target.
            const float t = lengthMs <= 0 ? 1.0f : std::min(1.0f, static_cast<float>(now - start) / static_cast<float>(lengthMs));
            _scrollBox->SetScrollOffset({0, from + static_cast<int>((to - from) * t)});
            if (t >= 1.0f && _scrollAnimation) _scrollAnimation->Pause();
        });
        _scrollAnimation->Every(16);
    });
    // Deferred because DrawCells highlights the current row in the middle of its loop, when the
    // rows after it are not in the box yet and the end offset could not be measured properly.
    _scrollStep->StartingIn(1);
}

}  // namespace Geometry
