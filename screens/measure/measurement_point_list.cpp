/*
 * Turns a finished calculation into text rows and shows them in a scrolled table that has row
 * elements for the visible part only. New data rebuilds the rows, drops the picks that lost their
 * reading and marks the elements unbound. Scrolling, attaching, resizing and new data all end in
 * the same rebind step, which places the elements by row index and fills in those whose row
 * changed. Picks are kept by row index and unit rather than in the elements, so they outlast the
 * reuse of an element. A tap changes the picks and the cell's class, then raises the selection
 * event.
 */
#include "screens/measure/measurement_point_list.h"

#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

#include "platform/qt/scroll_view.h"
#include "platform/qt/text_element.h"
#include "platform/qt/ui_events.h"

using platform::ui::Display;
using platform::ui::Element;
using platform::ui::Label;
using platform::ui::Length;
using platform::ui::PickingMode;

// One tappable half of a row. Index is rewritten whenever the row element is bound to another row,
// and the click handler reads it at the time of the tap; Device stays the same for the cell's
// life.
class MeasurementPointList::UnitCell : public Element {
public:
    explicit UnitCell(MeasurementPointDevice device) : Device(device) {}
    int Index = -1;
    const MeasurementPointDevice Device;
};

MeasurementPointList::MeasurementPointList() : CustomElement(STYLE_RESOURCE) {
    AddToClassList("measurement-point-list");
    HierarchyAdd(CreateHeader());
    _listView = new platform::ui::ScrollView();
    _listView->AddToClassList("list");
    _listView->Style().SetFlexGrow(1);
    _listView->Style().Set(platform::ui::StyleProp::MinHeight, Length::Px(0));
    _listView->SetHorizontalScrollerVisibility(platform::ui::ScrollerVisibility::Hidden);
    _listView->SetVerticalScrollerVisibility(platform::ui::ScrollerVisibility::Hidden);
    _content = new Element();
    _content->SetPickingMode(PickingMode::Ignore);
    _listView->Add(_content);
    HierarchyAdd(_listView);
    // Has no effect while the list has no scroll area yet; the attach callback below tries again.
    ConfigureScrollView();
    RegisterCallback<platform::ui::AttachToPanelEvent>([this](platform::ui::AttachToPanelEvent&) {
        ConfigureScrollView();
        RebindVisibleRows();
    });
    RegisterCallback<platform::ui::GeometryChangedEvent>([this](platform::ui::GeometryChangedEvent&) { RebindVisibleRows(); });
}

void MeasurementPointList::ConfigureScrollView() {
    // The flag keeps a repeated attach from connecting the scroll bar a second time, which would
    // rebind twice per scroll.
    if (_scrollConfigured || !_listView->Area()) return;
    _scrollConfigured = true;
    QObject::connect(_listView->Area()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { RebindVisibleRows(); });
}

Element* MeasurementPointList::CreateHeader() {
    auto* header = CreateNamedElement("row");
    header->HierarchyAdd(CreateElement(new Label("#"), {"cell", "cell--first", "cell--header"}));
    header->HierarchyAdd(CreateElement(new Label("M"), {"cell", "cell--header"}));
    header->HierarchyAdd(CreateElement(new Label("S"), {"cell", "cell--header"}));
    return header;
}

QString MeasurementPointList::FormatAngle(const std::optional<UnitMeasurement>& m, const ArvixOpticDevice& device) {
    if (!m) return Placeholder;
    return QString::number(m->Angle(device), 'f', 1) + QChar(0x00B0);
}

QString MeasurementPointList::FormatValue(const std::optional<UnitMeasurement>& m) {
    if (!m) return Placeholder;
    // Shown as the distance from the centre: a stored 15.25 gives "1.25", a stored 13.5 gives
    // "-0.50".
    return QString::number(m->LaserValue - LASER_CENTRE_MM, 'f', 2);
}

void MeasurementPointList::SetMeasurements(const CompletedMeasurementData& data) {
    _rows.clear();
    if (data.HasData) {
        AddRowsFromSoA(data.Measurements.get(), data.Aom, data.Aos);
        // Runs after the rows are rebuilt, because it judges each pick by the new rows' HasM and
        // HasS.
        PruneSelection();
    } else {
        // Neither this nor the pruning raises SelectionChanged, so a caller that keeps a copy of
        // the picks has to fetch them again after new data.
        _selectedPoints.clear();
    }
    // The content gets the height of all rows, so the scroll range is right although few elements
    // exist: 1000 rows make 44000 px.
    _content->Style().SetHeight(Length::Px(static_cast<float>(_rows.size()) * ROW_HEIGHT));
    // Rebinding skips an element that already shows the wanted index. Without this reset the old
    // texts would stay on screen after new data.
    for (auto& element : _rowElements) element.BoundIndex = -1;
    RebindVisibleRows();
}

void MeasurementPointList::AddRowsFromSoA(const BothUnitsMeasurementsSoA* measurements, const ArvixOpticDevice& mDevice,
                                          const ArvixOpticDevice& sDevice) {
    if (!measurements) return;
    const auto m = measurements->GetUnitMeasurementsRef(mDevice);
    const auto s = measurements->GetUnitMeasurementsRef(sDevice);
    const int count = measurements->Count();
    _rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // A unit may have no samples or fewer than the count; its side of the row is then empty.
        // With a count of 5 and three S readings, the last two rows show "-" for S and have HasS
        // false.
        std::optional<UnitMeasurement> rm = m && i < m->Count() ? m->GetUnitMeasurement(i) : std::nullopt;
        std::optional<UnitMeasurement> rs = s && i < s->Count() ? s->GetUnitMeasurement(i) : std::nullopt;
        // The shown number starts at 1, while the picks and BoundIndex use the index from 0.
        _rows.push_back({QString::number(i + 1), FormatAngle(rm, mDevice), FormatValue(rm), FormatAngle(rs, sDevice),
                         FormatValue(rs), rm.has_value(), rs.has_value()});
    }
}

void MeasurementPointList::PruneSelection() {
    if (_selectedPoints.empty()) return;
    // The lost picks are gathered first and erased afterwards, since erasing from the set inside
    // the loop over it would invalidate the loop's iterator.
    _selectionBuffer.clear();
    for (const auto& key : _selectedPoints) {
        // The range check has to come first: it keeps a pick beyond a now shorter table from
        // reading past the end of the rows.
        const bool gone = key.Index >= static_cast<int>(_rows.size()) ||
                          !(key.Device == MeasurementPointDevice::M ? _rows[static_cast<size_t>(key.Index)].HasM
                                                                    : _rows[static_cast<size_t>(key.Index)].HasS);
        if (gone) _selectionBuffer.push_back(key);
    }
    for (const auto& key : _selectionBuffer) _selectedPoints.erase(key);
}

// Replaces the buffer's content. The picks come in the order of the hash set, not by row or by
// tap.
void MeasurementPointList::GetSelectedPoints(std::vector<PointSelectionKey>* buffer) const {
    if (!buffer) return;
    buffer->clear();
    for (const auto& key : _selectedPoints) buffer->push_back(key);
}

MeasurementPointList::RowElement MeasurementPointList::CreateRowElement() {
    RowElement row;
    row.Root = CreateNamedElement("row");
    row.Root->SetPickingMode(PickingMode::Ignore);
    // Absolute, so that binding can put the element at any row's place just by setting its top.
    row.Root->Style().SetPosition(platform::ui::Position::Absolute);
    row.Root->Style().SetLeft(Length::Px(0));
    row.Root->Style().SetRight(Length::Px(0));
    row.Root->Style().SetHeight(Length::Px(ROW_HEIGHT));
    auto* index = CreateElement(new Label(), {"cell", "cell--first"});
    index->SetName(IndexLabelName);
    index->SetPickingMode(PickingMode::Ignore);
    row.Root->HierarchyAdd(index);
    row.MCell = CreateMeasurementCell(MCellName, MAngleLabelName, MValueLabelName, MeasurementPointDevice::M);
    row.SCell = CreateMeasurementCell(SCellName, SAngleLabelName, SValueLabelName, MeasurementPointDevice::S);
    row.Root->HierarchyAdd(row.MCell);
    row.Root->HierarchyAdd(row.SCell);
    _content->HierarchyAdd(row.Root);
    return row;
}

MeasurementPointList::UnitCell* MeasurementPointList::CreateMeasurementCell(const QString& cellName, const QString& angleLabelName,
                                                                            const QString& valueLabelName,
                                                                            MeasurementPointDevice device) {
    auto* cell = new UnitCell(device);
    cell->AddToClassList("cell");
    cell->SetName(cellName);
    auto* value = new Label();
    value->SetName(valueLabelName);
    value->SetPickingMode(PickingMode::Ignore);
    auto* angle = CreateElement(new Label(), {"cell--gray"});
    angle->SetName(angleLabelName);
    angle->SetPickingMode(PickingMode::Ignore);
    cell->HierarchyAdd(value);
    cell->HierarchyAdd(angle);
    // The handler captures the cell and not a row index, because the cell shows other rows as the
    // list scrolls.
    cell->RegisterCallback<platform::ui::ClickEvent>([this, cell](platform::ui::ClickEvent&) { OnCellClicked(cell); });
    return cell;
}

void MeasurementPointList::RebindVisibleRows() {
    const float offset = _listView->Area() ? static_cast<float>(_listView->ScrollOffset().y()) : 0.0f;
    // Before the first layout the height may be zero; one row is then assumed.
    const float viewport = std::max(_listView->LayoutRect().height(), static_cast<qreal>(ROW_HEIGHT));
    const int first = std::max(0, static_cast<int>(std::floor(offset / ROW_HEIGHT)));
    // The extra row covers one cut off at the bottom. With offset 100 and height 220, first is 2
    // and visible is 6: rows 2 to 7, the last of which starts at 308, still above the lower edge
    // at 320.
    const int visible = static_cast<int>(std::ceil(viewport / ROW_HEIGHT)) + 1;
    const int needed = std::min(visible, static_cast<int>(_rows.size()));
    while (static_cast<int>(_rowElements.size()) < needed) _rowElements.push_back(CreateRowElement());
    for (size_t slot = 0; slot < _rowElements.size(); ++slot) {
        auto& row = _rowElements[slot];
        const int index = first + static_cast<int>(slot);
        // Near the end of the table the later slots run past the last row. They are hidden and
        // unbound, not deleted, and serve again after scrolling back.
        if (static_cast<int>(slot) >= needed || index >= static_cast<int>(_rows.size())) {
            row.Root->Style().SetDisplay(Display::None);
            row.BoundIndex = -1;
            continue;
        }
        row.Root->Style().SetDisplay(Display::Flex);
        // A scroll within the same first row binds nothing.
        if (row.BoundIndex != index) BindRowElement(row, index);
    }
}

Element* MeasurementPointList::RowElementFor(int index) const {
    for (const auto& row : _rowElements)
        if (row.BoundIndex == index) return row.Root;
    return nullptr;
}

void MeasurementPointList::BindRowElement(RowElement& element, int index) {
    if (index < 0 || index >= static_cast<int>(_rows.size())) return;
    const auto& row = _rows[static_cast<size_t>(index)];
    element.BoundIndex = index;
    element.Root->Style().SetTop(Length::Px(static_cast<float>(index) * ROW_HEIGHT));
    element.Root->Q<Label>(IndexLabelName)->SetText(row.Index);
    element.MCell->Q<Label>(MAngleLabelName)->SetText(row.AngleM);
    element.MCell->Q<Label>(MValueLabelName)->SetText(row.ValueM);
    element.SCell->Q<Label>(SAngleLabelName)->SetText(row.AngleS);
    element.SCell->Q<Label>(SValueLabelName)->SetText(row.ValueS);
    element.MCell->Index = index;
    element.SCell->Index = index;
    UpdateCellSelection(element.MCell, index, row.HasM);
    UpdateCellSelection(element.SCell, index, row.HasS);
}

void MeasurementPointList::UpdateCellSelection(UnitCell* cell, int index, bool hasValue) {
    if (!cell) return;
    // Sets or removes the class on every bind, so a reused element does not keep the mark of the
    // row it showed before.
    cell->EnableInClassList(StyleSelected, hasValue && _selectedPoints.count({index, cell->Device}) > 0);
}

void MeasurementPointList::OnCellClicked(UnitCell* cell) {
    if (!cell) return;
    const int index = cell->Index;
    // A hidden element's cells keep the index of their last row, which a shorter table may no
    // longer have.
    if (index < 0 || index >= static_cast<int>(_rows.size())) return;
    const auto& row = _rows[static_cast<size_t>(index)];
    if (!(cell->Device == MeasurementPointDevice::M ? row.HasM : row.HasS)) return;  // a "-" cell cannot be picked
    const PointSelectionKey key{index, cell->Device};
    const bool selected = _selectedPoints.count(key) == 0;
    if (selected) _selectedPoints.insert(key);
    else _selectedPoints.erase(key);
    cell->EnableInClassList(StyleSelected, selected);
    // Comes last, so that a listener calling GetSelectedPoints already gets the changed picks.
    SelectionChanged.Invoke();
}
