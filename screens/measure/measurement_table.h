#pragma once
// The history of stored results: one table of the primary and one of the control results, each row
// a result with its vertical and horizontal values, method, points, arc, thermal-growth mark and
// time. A tap on a row selects the result; the delete cell removes it after a confirmation. While
// shown, the tables follow the results store.
#include <QPointer>
#include <map>
#include <string>
#include <vector>

#include "alignment/models/result_measurement.h"
#include "alignment/models/settings.h"
#include "platform/core/reactive.h"
#include "platform/core/task.h"
#include "ui/kit/custom_element.h"

namespace platform::ui {
class ScrollView;
}

class MeasurementTable : public CustomElement {
public:
    enum class DisplacementType : int { Fissure = 0, Offset = 1, SpacerShaft = 2, ReverseSpacerShaft = 3 };

    static constexpr const char* StyleResource = "MeasurementTable";
    static constexpr int HideAwaitMs = 450;
    static constexpr int ShowDelayMs = 10;
    static constexpr float ScrollExtraPx = 20;
    static constexpr const char* ACTIVE = "active";
    static constexpr const char* DISABLED = "disabled";
    static constexpr const char* DARKEN = "darken";
    static constexpr const char* ROOT = "results-table";
    static constexpr const char* TABLE = "table";
    static constexpr const char* TABLE_TITLE = "table__title";
    static constexpr const char* TABLE_BODY = "table__body";
    static constexpr const char* TABLE_HEADER = "table__header";
    static constexpr const char* CELL = "cell";
    static constexpr const char* CELL_REMOVE = "remove";
    static constexpr const char* LIST = "list";
    static constexpr const char* ITEM = "list__item";
    static constexpr const char* ITEM_RESULT = "list__item-result";
    static constexpr const char* ITEM_METHOD = "list__item-method-";
    static constexpr const char* ITEM_THERMAL = "list__item-thermal";
    static constexpr const char* Placeholder = "-";

    struct TableContext {
        bool IsControl = false;
        platform::ui::Element* Root = nullptr;
        platform::ui::ScrollView* List = nullptr;
        platform::ui::Element* Body = nullptr;
        platform::ui::Element* Header = nullptr;
        platform::ui::Element* ActiveItem = nullptr;
        std::map<std::string, platform::ui::Element*> Items;
    };

    explicit MeasurementTable(const QString& styleRes = StyleResource);
    ~MeasurementTable() override;

    void Show();
    platform::Task<void> Hide();

    const TableContext& Primary() const { return _primary; }
    const TableContext& Control() const { return _control; }
    // The running deletion (its confirmation included), for tests.
    const platform::Task<void>& CurrentRemoval() const { return _removal; }

private:
    void BuildTable(TableContext& table);
    platform::ui::Element* BuildHeader();
    platform::ui::Element* HeaderValue(DisplacementType kind, const QString& axis, const QString& unit);
    void RenderList(TableContext& table, const std::vector<ResultMeasurement>& results);
    platform::ui::Element* CreateItem(const ResultMeasurement& result, int number, bool canDelete);
    void SelectActiveItem(TableContext& table, const std::string& id);
    void ScrollToActiveIfAny(TableContext& table);
    void Bind();
    void Unbind();
    platform::Task<void> RemoveItem(std::string id);

    Models::CouplingType _couplingType = Models::CouplingType::Standard;
    TableContext _primary;
    TableContext _control;
    std::vector<platform::Unsubscribe> _unsubscribers;
    platform::Task<void> _removal;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
