/*
 * Draws the stored results as two tables, primary and control, and keeps them in step with
 * ResultsMeasurement while shown. The constructor builds the fixed frames; Show binds reactions to
 * the store, and these rebuild the rows and move the active mark. Clicks change only the store,
 * directly or after a confirmation, so a new selection or a removal reaches the rows by way of
 * those reactions. Hide and the destructor drop the reactions, after which the rows stay as last
 * drawn until the next Show.
 */
#include "screens/measure/measurement_table.h"

#include <QDateTime>

#include "alignment/models/measurement_setup.h"
#include "alignment/models/results_measurement.h"
#include "core/l10n/i18n.h"
#include "core/log.h"
#include "platform/core/awaitables.h"
#include "platform/qt/panel.h"
#include "platform/qt/resources.h"
#include "platform/qt/scroll_view.h"
#include "platform/qt/text_element.h"
#include "platform/qt/ui_events.h"
#include "ui/kit/modal_confirm.h"

using platform::ui::Display;
using platform::ui::Element;
using platform::ui::Label;
using platform::ui::Length;

namespace {

QString ToQ(const std::string& s) { return QString::fromStdString(s); }

// The name becomes the end of a style class in CreateItem, such as "list__item-method-MirelSpin",
// so changing a string here changes the class the row carries. A value outside the switch falls
// back to "Oclock".
const char* MethodName(MeasurementMethodType type) {
    switch (type) {
        case MeasurementMethodType::Oclock: return "Oclock";
        case MeasurementMethodType::MirelAngle: return "MirelAngle";
        case MeasurementMethodType::MirelPoints: return "MirelPoints";
        case MeasurementMethodType::MirelSpin: return "MirelSpin";
        case MeasurementMethodType::MirelSector: return "MirelSector";
        case MeasurementMethodType::LiveAlignment: return "LiveAlignment";
    }
    return "Oclock";
}

const char* KindClass(MeasurementTable::DisplacementType kind) {
    switch (kind) {
        case MeasurementTable::DisplacementType::Offset: return "table__header-unit-offset";
        case MeasurementTable::DisplacementType::SpacerShaft: return "table__header-unit-spacer-shaft";
        case MeasurementTable::DisplacementType::ReverseSpacerShaft: return "table__header-unit-reverse-spacer-shaft";
        default: return "table__header-unit-fissure";
    }
}

// Precision comes from the settings; without them two decimals are printed, so 1.234 becomes
// "1.23".
QString Print(double value) {
    auto* settings = Models::Settings::Instance();
    return settings ? ToQ(settings->PrintWithPrecision(value)) : QString::number(value, 'f', 2);
}

// Without content the cell is still created, which keeps its column in place.
Element* Cell(const QStringList& classes, Element* content = nullptr) {
    auto* cell = CustomElement::CreateElement(new Element(), QStringList{MeasurementTable::CELL} + classes);
    if (content) cell->HierarchyAdd(content);
    return cell;
}

Element* TextCell(const QString& text, const QStringList& classes) { return Cell(classes, new Label(text)); }

}  // namespace

MeasurementTable::MeasurementTable(const QString& styleRes) : CustomElement(styleRes) {
    // Read before BuildTable, because BuildHeader chooses its columns by it. CreateItem uses the
    // same stored value, so header and rows agree for the life of the table.
    if (auto* settings = Models::Settings::Instance()) _couplingType = settings->CouplingType();
    AddToClassList(ROOT);
    // Must be set before BuildTable, which picks title, icon and tint by it.
    _control.IsControl = true;
    BuildTable(_primary);
    BuildTable(_control);
    auto* results = ResultsMeasurement::Instance();
    // The table of the store's current phase goes on top, and primary does when there is no store.
    // The order is settled here once and not revisited.
    const bool primaryFirst = !results || results->IsPrimary();
    auto& first = primaryFirst ? _primary : _control;
    auto& second = primaryFirst ? _control : _primary;
    first.Root->Style().SetMarginBottom(Length::Px(10));
    HierarchyAdd(first.Root);
    HierarchyAdd(second.Root);
}

MeasurementTable::~MeasurementTable() {
    *_alive = false;
    // The reactions capture a raw this, so they must be disposed before the members they write to
    // are gone.
    Unbind();
}

void MeasurementTable::BuildTable(TableContext& table) {
    const auto& texts = Internationalization::I18n::Current().report;
    table.Root = CreateNamedElement(TABLE);
    QString title = ToQ(table.IsControl ? texts.ControlMeasureHeader : texts.FirstMeasureHeader).toUpper();
    // A line break in the translated header would split the title: "A\nB" is shown as "A B".
    title.replace('\n', ' ');
    auto* titleLabel = CreateElement(new Label(title), {TABLE_TITLE});
    titleLabel->Style().SetBackgroundImage(
        platform::ui::Resources::LoadTexture(table.IsControl ? "buttons/Result" : "buttons/Measure"));
    if (table.IsControl) titleLabel->Style().Set(platform::ui::StyleProp::BackgroundImageTint, QColor::fromRgbF(0, 0.596, 0.447, 1));
    table.Body = CreateNamedElement(TABLE_BODY);
    table.Header = BuildHeader();
    table.List = new platform::ui::ScrollView();
    table.List->AddToClassList(LIST);
    // The header sits beside the scroll view, not inside it, so it stays in place while the rows
    // scroll.
    table.Body->HierarchyAdd(table.Header);
    table.Body->HierarchyAdd(table.List);
    table.Root->HierarchyAdd(titleLabel);
    table.Root->HierarchyAdd(table.Body);
}

Element* MeasurementTable::HeaderValue(DisplacementType kind, const QString& axis, const QString& unit) {
    auto* result = CreateNamedElement("table__header-result");
    auto* kindElement = CreateNamedElement(KindClass(kind));
    kindElement->HierarchyAdd(CreateElement(new Label(axis), {"table__header-unit-axis"}));
    result->HierarchyAdd(kindElement);
    result->HierarchyAdd(CreateElement(new Label(unit), {"table__header-result-unit"}));
    return result;
}

// Builds 11 cells in the same order as CreateItem: number, four values, method, points, arc,
// thermal growth, time, delete. A column added or moved here needs the same change there.
Element* MeasurementTable::BuildHeader() {
    auto* header = CreateNamedElement(TABLE_HEADER);
    QString lengthUnit, fissureUnit;
    if (auto* setup = MeasurementSetup::Instance()) {
        lengthUnit = ToQ(setup->FormatUnits());
        if (auto* settings = Models::Settings::Instance()) {
            // A std::logic_error here leaves the fissure unit blank, and the header is still
            // built.
            try {
                fissureUnit = ToQ(setup->FormatFissureUnits(settings->UnitType()));
            } catch (const std::logic_error&) {
            }
        }
    }
    // With a spacer shaft both columns of an axis hold fissures, so both take the fissure unit.
    // Otherwise the left one is an offset in the length unit and the right one a fissure.
    const bool spacer = _couplingType == Models::CouplingType::SpacerShaft;
    const auto leftKind = spacer ? DisplacementType::SpacerShaft : DisplacementType::Offset;
    const auto rightKind = spacer ? DisplacementType::ReverseSpacerShaft : DisplacementType::Fissure;
    const QString leftUnit = spacer ? fissureUnit : lengthUnit;
    header->HierarchyAdd(TextCell("№", {"xs", DARKEN}));
    for (const char* axis : {"V", "H"}) {
        header->HierarchyAdd(Cell({"m-rounded-left"}, HeaderValue(leftKind, axis, leftUnit)));
        header->HierarchyAdd(Cell({"m-rounded-right"}, HeaderValue(rightKind, axis, fissureUnit)));
    }
    header->HierarchyAdd(TextCell("M", {"s-rounded-left"}));
    header->HierarchyAdd(TextCell("P", {"s-no-rounded"}));
    header->HierarchyAdd(Cell({"s-rounded-right"}, CreateNamedElement("table__header-unit-angle")));
    header->HierarchyAdd(Cell({"s-standalone"}, CreateNamedElement("table__header-thermal")));
    header->HierarchyAdd(TextCell(ToQ(Internationalization::I18n::Current().report.header.DateLbl), {"m", DARKEN}));
    header->HierarchyAdd(Cell({"xs", DARKEN}));
    return header;
}

// The number is the row's position in the current list, counted from 1, and changes when rows
// before it go; the result itself is identified by its Id.
Element* MeasurementTable::CreateItem(const ResultMeasurement& r, int number, bool canDelete) {
    auto* row = CreateNamedElement(ITEM);
    const bool spacer = _couplingType == Models::CouplingType::SpacerShaft;
    row->HierarchyAdd(TextCell(QString::number(number), {"xs", DARKEN}));
    row->HierarchyAdd(TextCell(Print(spacer ? r.VerticalFissureSpacerShaft : r.VerticalOffset), {"m-rounded-left", ITEM_RESULT}));
    row->HierarchyAdd(TextCell(Print(r.VerticalFissure), {"m-rounded-right", ITEM_RESULT}));
    row->HierarchyAdd(TextCell(Print(spacer ? r.HorizontalFissureSpacerShaft : r.HorizontalOffset), {"m-rounded-left", ITEM_RESULT}));
    row->HierarchyAdd(TextCell(Print(r.HorizontalFissure), {"m-rounded-right", ITEM_RESULT}));
    if (r.Info) row->HierarchyAdd(Cell({"s-rounded-left", DARKEN}, CreateNamedElement(QString(ITEM_METHOD) + MethodName(r.Info->Type))));
    else row->HierarchyAdd(TextCell(Placeholder, {"s-rounded-left", DARKEN}));
    // Live alignment keeps its method mark but shows "-" for points and arc, as does a result
    // without Info. The null test comes first, so the two lines below read Info only when it
    // exists. With 5 points over 180 the cells show "5" and "180°".
    const bool hasPoints = r.Info && r.Info->Type != MeasurementMethodType::LiveAlignment;
    row->HierarchyAdd(TextCell(hasPoints ? QString::number(r.Info->PointsCount) : Placeholder, {"s-no-rounded", DARKEN}));
    row->HierarchyAdd(TextCell(hasPoints ? QString::number(r.Info->ArcAngle) + "°" : Placeholder, {"s-rounded-right", DARKEN}));
    if (r.HasThermalGrowth) row->HierarchyAdd(Cell({"s-standalone", DARKEN}, CreateNamedElement(ITEM_THERMAL)));
    else row->HierarchyAdd(TextCell(Placeholder, {"s-standalone", DARKEN}));
    // TimeStamp counts seconds, not milliseconds, and is shown in the local time zone.
    const auto time = QDateTime::fromSecsSinceEpoch(r.TimeStamp).toLocalTime().toString("HH:mm dd.MM.yy");
    row->HierarchyAdd(TextCell(time, {"m", DARKEN}));
    auto* remove = Cell({"xs", DARKEN, CELL_REMOVE});
    row->HierarchyAdd(remove);

    // Copied because the callbacks outlive the reference r.
    const std::string id = r.Id;
    QPointer<MeasurementTable> self(this);
    row->RegisterCallback<platform::ui::ClickEvent>([id](platform::ui::ClickEvent&) {
        if (auto* results = ResultsMeasurement::Instance()) results->SelectResult(id);
    });
    // A click on the delete cell, refused or not, never reaches the row.
    remove->RegisterCallback<platform::ui::ClickEvent>([self, id, canDelete](platform::ui::ClickEvent& e) {
        e.StopPropagation();
        if (!self || !canDelete) return;
        // The task is stored so that CurrentRemoval can return it, and passed to Forget because a
        // click handler cannot await it.
        self->_removal = self->RemoveItem(id);
        platform::Forget(self->_removal, "MeasurementTable.RemoveItem");
    });
    if (!canDelete) remove->AddToClassList(DISABLED);
    return row;
}

// Rebuilds all rows. Items and ActiveItem are reset with the list, since they would otherwise
// point at rows of the former one; the caller must then run SelectActiveItem to mark a row again.
void MeasurementTable::RenderList(TableContext& table, const std::vector<ResultMeasurement>& results) {
    table.List->Clear();
    table.Items.clear();
    table.ActiveItem = nullptr;
    if (!results.empty()) {
        table.Root->Style().SetDisplay(Display::Flex);
        bool refuse = false;
        // A lone primary row gets a disabled delete cell if control results exist at this moment.
        // One primary and two control results refuse; two primary results do not.
        if (!table.IsControl) {
            auto* store = ResultsMeasurement::Instance();
            refuse = store && store->ControlResults() && !store->ControlResults()->empty() && results.size() < 2;
        }
        int number = 1;
        for (const auto& r : results) {
            auto* item = CreateItem(r, number++, !refuse);
            table.List->Add(item);
            table.Items[r.Id] = item;
        }
    } else {
        // An empty control table is hidden, and the primary one gives up the gap below it. An
        // empty primary table keeps its title and header.
        if (table.IsControl) {
            table.Root->Style().SetDisplay(Display::None);
            _primary.Root->Style().SetMarginBottom(Length::Px(0));
        }
    }
}

// Moves the active mark. An id with no row clears the old mark and leaves no row active.
void MeasurementTable::SelectActiveItem(TableContext& table, const std::string& id) {
    if (table.ActiveItem) table.ActiveItem->RemoveFromClassList(ACTIVE);
    auto it = table.Items.find(id);
    table.ActiveItem = it == table.Items.end() ? nullptr : it->second;
    if (table.ActiveItem) table.ActiveItem->AddToClassList(ACTIVE);
}

void MeasurementTable::ScrollToActiveIfAny(TableContext& table) {
    if (!table.ActiveItem) return;
    table.List->ScrollTo(table.ActiveItem);
    auto offset = table.List->ScrollOffset();
    // Goes a further 20 px past where ScrollTo stopped: an offset of 120 becomes 140.
    table.List->SetScrollOffset(QPoint(offset.x(), offset.y() + static_cast<int>(ScrollExtraPx)));
}

void MeasurementTable::Bind() {
    // Keeps a repeated Show from stacking a second set of reactions.
    Unbind();
    auto* results = ResultsMeasurement::Instance();
    if (!results) return;
    auto& life = results->Lifetime();
    using Map = ResultsMeasurement::ResultMapPtr;
    // RenderList drops the active row even if the selected id is unchanged, so both list reactions
    // apply the selection again themselves.
    _unsubscribers.push_back(platform::Reaction<Map>(life, [results] { return results->ControlResults(); }, [this, results](const Map&) {
        RenderList(_control, results->GetSortedResult(ResultsMeasurement::PhaseType::Control));
        SelectActiveItem(_control, results->SelectedControlResultId());
    }));
    _unsubscribers.push_back(platform::Reaction<Map>(life, [results] { return results->PrimaryResults(); }, [this, results](const Map&) {
        RenderList(_primary, results->GetSortedResult(ResultsMeasurement::PhaseType::Primary));
        SelectActiveItem(_primary, results->SelectedPrimaryResultId());
    }));
    _unsubscribers.push_back(platform::Reaction<std::string>(
        life, [results] { return results->SelectedPrimaryResultId(); }, [this](const std::string& id) { SelectActiveItem(_primary, id); }));
    _unsubscribers.push_back(platform::Reaction<std::string>(
        life, [results] { return results->SelectedControlResultId(); }, [this](const std::string& id) { SelectActiveItem(_control, id); }));
}

void MeasurementTable::Unbind() {
    // The list is moved out first, so a nested Unbind finds nothing to dispose twice. Catching per
    // item lets the remaining disposers run and keeps a std::exception from leaving the
    // destructor.
    auto list = std::move(_unsubscribers);
    _unsubscribers.clear();
    for (auto& dispose : list) {
        try {
            dispose();
        } catch (const std::exception& e) {
            platform::Log::Error("ui", std::string("MeasurementTable: unbinding failed: ") + e.what());
        }
    }
}

void MeasurementTable::Show() {
    Bind();
    QPointer<MeasurementTable> self(this);
    Schedule()
        .Execute([self] {
            // The table may have been destroyed during the delay.
            if (!self) return;
            self->AddToClassList(ACTIVE);
            self->ScrollToActiveIfAny(self->_primary);
            self->ScrollToActiveIfAny(self->_control);
        })
        ->StartingIn(ShowDelayMs);
}

// Unbinds first, so store changes no longer redraw the table during the 450 ms wait. Nothing after
// the wait touches the table.
platform::Task<void> MeasurementTable::Hide() {
    Unbind();
    RemoveFromClassList(ACTIVE);
    co_await platform::Delay(HideAwaitMs);
}

// The id is taken by value because the coroutine needs it after the dialog closes, when a caller's
// string may be gone.
platform::Task<void> MeasurementTable::RemoveItem(std::string id) {
    const auto& texts = Internationalization::I18n::Current();
    // The dialog is put on the whole panel, or on the table itself while it is not attached to
    // one.
    Element* root = GetPanel() ? static_cast<Element*>(GetPanel()) : this;
    auto alive = _alive;
    // Named, not temporaries of the co_await expression: the compiler mishandles those.
    const QString message = ToQ(texts.measurement.measurementsTable.DeleteMeasureModalMsg);
    const ModalConfirm::ButtonData confirm{ToQ(texts.common.DeleteBtn), FlatButton::Color::Red};
    const ModalConfirm::ButtonData cancel{ToQ(texts.common.CancelBtn), FlatButton::Color::Gray};
    const ModalConfirm::Icon icon = QString("common/delete-basket-icon");
    auto answer = ModalConfirm::Show(root, message, confirm, cancel, icon);
    const bool confirmed = co_await answer;
    if (!confirmed) co_return;
    // The store is looked up again after the wait, and no member of the table is used, as the
    // table may be gone by then.
    if (auto* results = ResultsMeasurement::Instance()) results->RemoveResult(id, true);
    (void)alive;
}
