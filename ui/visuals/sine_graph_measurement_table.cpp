/*
 * Shows angle and value strings as rows under a header, or a placeholder while there are none. Add
 * and ClearAll change the stored strings, then RefreshItems turns the scroll offset into a first
 * index and binds a pool of row elements from there on. The constructor ties RefreshItems to
 * scrolling and size changes, so the pool follows the view. _isPlaceholderVisible mirrors which of
 * the two children is displayed and must change together with them.
 */
#include "ui/visuals/sine_graph_measurement_table.h"

#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "platform/qt/style_sheet.h"

using platform::ui::Element;
using platform::ui::Label;
using platform::ui::Length;

SineGraphMeasurementTable::SineGraphMeasurementTable(const QString& valueHeaderLabel, TablePlacement placement)
    : CustomElement(QString()) {
    // The fallback is stored because the placeholder text is built from it too: an empty label
    // gives "No Value measurements".
    _valueHeaderLabel = valueHeaderLabel.isEmpty() ? QStringLiteral("Value") : valueHeaderLabel;
    // Both sheets are optional.
    for (const char* sheet : {BaseStyleResource, OverlayStyleResource}) {
        if (auto loaded = platform::ui::StyleSheet::Load(sheet)) Element::AddStyleSheet(loaded);
    }
    SetPickingMode(platform::ui::PickingMode::Position);
    AddToClassList(OverlayClass);
    AddToClassList(RootClass);
    AddToClassList(RootVisibleClass);
    AddToClassList(placement == TablePlacement::Left ? LeftPlacementClass : RightPlacementClass);
    Style().SetFlexDirection(platform::ui::FlexDirection::Column);
    Style().Set(platform::ui::StyleProp::MinHeight, Length::Px(0));

    auto* header = new Element();
    header->AddToClassList(HeaderClass);
    header->SetPickingMode(platform::ui::PickingMode::Ignore);
    header->Style().SetFlexDirection(platform::ui::FlexDirection::Row);
    header->HierarchyAdd(Cell(QStringLiteral("Angle"), false));
    header->HierarchyAdd(Cell(_valueHeaderLabel, true));
    HierarchyAdd(header);

    _listView = new platform::ui::ScrollView(platform::ui::ScrollViewMode::Vertical);
    _listView->AddToClassList(ScrollClass);
    _listView->Style().SetFlexGrow(1);
    _listView->Style().Set(platform::ui::StyleProp::MinHeight, Length::Px(0));
    HierarchyAdd(_listView);
    connect(_listView->Area()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { RefreshItems(); });
    _listView->RegisterCallback<platform::ui::GeometryChangedEvent>([this](platform::ui::GeometryChangedEvent&) { RefreshItems(); });

    _placeholder = Cell("No " + _valueHeaderLabel + " measurements", false);
    _placeholder->AddToClassList(PlaceholderClass);
    HierarchyAdd(_placeholder);
    // The starting state is set by hand: list hidden, flag true. The first Add then finds the flag
    // set and swaps the two.
    _listView->Style().SetDisplay(platform::ui::Display::None);
    _isPlaceholderVisible = true;
}

Label* SineGraphMeasurementTable::Cell(const QString& text, bool value) {
    auto* cell = new Label(text);
    cell->SetEnableRichText(false);
    cell->SetPickingMode(platform::ui::PickingMode::Ignore);
    cell->AddToClassList(CellClass);
    if (value) cell->AddToClassList(ValueCellClass);
    cell->Style().SetFlexGrow(1);
    return cell;
}

SineGraphMeasurementTable::RowElements SineGraphMeasurementTable::MakeRow() {
    auto* row = new Element();
    row->AddToClassList(RowClass);
    row->SetPickingMode(platform::ui::PickingMode::Ignore);
    row->Style().SetFlexDirection(platform::ui::FlexDirection::Row);
    // Absolute position takes the row out of the flow, so BindRow alone decides where it sits.
    row->Style().SetPosition(platform::ui::Position::Absolute);
    row->Style().SetLeft(Length::Px(0));
    row->Style().SetRight(Length::Px(0));
    row->Style().SetHeight(Length::Px(ROW_HEIGHT));
    Label* left = Cell({}, false);
    left->SetName(LeftCellName);
    Label* right = Cell({}, true);
    right->SetName(RightCellName);
    row->HierarchyAdd(left);
    row->HierarchyAdd(right);
    _listView->Add(row);
    return {row, left, right};
}

void SineGraphMeasurementTable::BindRow(const RowElements& row, int index) {
    // The pool grows but doesn't shrink. Rows that fall past the data are hidden and wait for
    // reuse, as they all do after ClearAll.
    if (index < 0 || index >= static_cast<int>(_measurements.size())) {
        row.Row->Style().SetDisplay(platform::ui::Display::None);
        return;
    }
    const MeasurementRow& m = _measurements[static_cast<size_t>(index)];
    row.Row->Style().SetDisplay(platform::ui::Display::Flex);
    // Measured from the top of the content, whatever the scroll offset: index 10 sits at 240 px.
    row.Row->Style().SetTop(Length::Px(ROW_HEIGHT * static_cast<float>(index)));
    row.Left->SetText(m.Angle);
    row.Right->SetText(m.Value);
}

void SineGraphMeasurementTable::RefreshItems() {
    const auto count = static_cast<float>(_measurements.size());
    // The content is given the height of the whole list, built or not, so the scroll range is
    // right: 1000 readings give 24000 px.
    _listView->ContentContainer()->Style().Set(platform::ui::StyleProp::MinHeight, Length::Px(ROW_HEIGHT * count));
    const int viewport = _listView->Area()->viewport()->height();
    const int offset = _listView->ScrollOffset().y();
    const int first = static_cast<int>(std::floor(static_cast<float>(offset) / ROW_HEIGHT));
    // The extra row covers a partly scrolled first one. In a view of 96 px at offset 10, four rows
    // end at 96 but the view reaches 106, so a fifth is needed. The data size caps the count.
    const int visible = std::min(static_cast<int>(std::ceil(static_cast<float>(viewport) / ROW_HEIGHT)) + 1,
                                 static_cast<int>(_measurements.size()));
    while (static_cast<int>(_rows.size()) < visible) _rows.push_back(MakeRow());
    for (size_t j = 0; j < _rows.size(); ++j) BindRow(_rows[j], first + static_cast<int>(j));
}

void SineGraphMeasurementTable::Add(const QString& angle, const QString& value) {
    HidePlaceholder();
    _measurements.push_back({angle, value});
    RefreshItems();
}

void SineGraphMeasurementTable::ClearAll() {
    // Cleared before the refresh, which then sees a count of 0, drops the content height to 0 and
    // hides the built rows.
    _measurements.clear();
    RefreshItems();
    ShowPlaceholder();
}

void SineGraphMeasurementTable::ShowPlaceholder() {
    if (_isPlaceholderVisible) return;
    _isPlaceholderVisible = true;
    _placeholder->Style().SetDisplay(platform::ui::Display::Flex);
    _listView->Style().SetDisplay(platform::ui::Display::None);
}

void SineGraphMeasurementTable::HidePlaceholder() {
    if (!_isPlaceholderVisible) return;
    _isPlaceholderVisible = false;
    _placeholder->Style().SetDisplay(platform::ui::Display::None);
    _listView->Style().SetDisplay(platform::ui::Display::Flex);
}
