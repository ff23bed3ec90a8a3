// The list of measured points: rows and texts from the sample store, picks that survive a new
// calculation only while they still point at a reading, and rows reused while scrolling.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/qt/panel.h"
#include "platform/qt/scroll_view.h"
#include "platform/qt/text_element.h"
#include "screens/measure/measurement_point_list.h"
#include "tests/platform/qt/ui_fixture.h"

using Key = MeasurementPointList::PointSelectionKey;
using Device = MeasurementPointList::MeasurementPointDevice;
using platform::ui::Label;

namespace {

// n samples of both units, unit k at angle k*step degrees, laser values given by the index.
CompletedMeasurementData Samples(int n, double step = 10, double laserM = 14.0, double laserS = 13.5) {
    auto soa = std::make_shared<BothUnitsMeasurementsSoA>();
    soa->EstimatedLength = static_cast<int16_t>(n);
    soa->Allocate();
    ArvixOpticDevice aom{AoDeviceType::Aom};
    ArvixOpticDevice aos{AoDeviceType::Aos};
    for (int k = 0; k < n; ++k) {
        // The raw inclinometer pair each unit reports at that angle.
        const auto m = UnitMeasurement::FromDegrees(aom, k * step, 0);
        const auto s = UnitMeasurement::FromDegrees(aos, k * step, 0);
        soa->AddMeasurementStep(m.Cos, s.Cos, m.Sin, s.Sin, laserM + 0.1 * k, laserS, MeasureStatus{}, MeasureStatus{}, 0, 0);
    }
    return CompletedMeasurementData({MeasurementVector{}, MeasurementVector{}}, soa, aom, aos, std::nullopt);
}

struct PointList : ui_test::UiFixture {
    MeasurementPointList* list = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        panel.resize(400, 300);
        list = new MeasurementPointList();
        list->Style().SetHeight(platform::ui::Length::Px(300));
        panel.Add(list);
        panel.LayoutNow();
    }
    std::vector<Key> Picks() {
        std::vector<Key> keys;
        list->GetSelectedPoints(&keys);
        return keys;
    }
    platform::ui::Element* CellOf(int index, Device d) {
        list->RebindVisibleRows();
        auto* row = list->RowElementFor(index);
        EXPECT_NE(row, nullptr) << index;
        return row ? row->Q<platform::ui::Element>(d == Device::M ? MeasurementPointList::MCellName
                                                               : MeasurementPointList::SCellName)
                   : nullptr;
    }
};

TEST_F(PointList, RowsShowOffsetsFromTheCentreAndAnglesNumberedFromOne) {
    list->SetMeasurements(Samples(10, 10));
    ASSERT_EQ(list->Rows().size(), 10u);
    const auto& first = list->Rows()[0];
    EXPECT_EQ(first.Index, "1");
    EXPECT_EQ(first.ValueM, "0.00");   // 14.0 mm: the detector's centre
    EXPECT_EQ(first.ValueS, "-0.50");  // 13.5 mm
    EXPECT_EQ(list->Rows()[9].AngleM, QString("90.0") + QChar(0x00B0));
    // The texts reach the row elements.
    auto* row = list->RowElementFor(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Q<Label>(MeasurementPointList::IndexLabelName)->Text(), "1");
    EXPECT_EQ(row->Q<Label>(MeasurementPointList::SValueLabelName)->Text(), "-0.50");
    // Data without a calculation empties the table.
    list->SetMeasurements(CompletedMeasurementData{});
    EXPECT_TRUE(list->Rows().empty());
    EXPECT_EQ(list->RowElementFor(0), nullptr);
}

TEST_F(PointList, APickIsKeptWhileItsReadingExistsAndATapAgainDropsIt) {
    int changes = 0;
    list->SelectionChanged.Subscribe([&] { ++changes; });
    list->SetMeasurements(Samples(8));
    Click(CellOf(5, Device::M));
    ASSERT_EQ(Picks(), (std::vector<Key>{{5, Device::M}}));
    EXPECT_TRUE(CellOf(5, Device::M)->ClassListContains(MeasurementPointList::StyleSelected));
    EXPECT_FALSE(CellOf(5, Device::S)->ClassListContains(MeasurementPointList::StyleSelected));
    EXPECT_EQ(changes, 1);
    // A recalculation with the sample still there keeps the pick (no event for that).
    list->SetMeasurements(Samples(7));
    EXPECT_EQ(Picks(), (std::vector<Key>{{5, Device::M}}));
    EXPECT_TRUE(CellOf(5, Device::M)->ClassListContains(MeasurementPointList::StyleSelected));
    // One without it drops the pick, and the reused element no longer shows it.
    list->SetMeasurements(Samples(5));
    EXPECT_TRUE(Picks().empty());
    list->SetMeasurements(Samples(8));
    EXPECT_FALSE(CellOf(5, Device::M)->ClassListContains(MeasurementPointList::StyleSelected));
    Click(CellOf(2, Device::S));
    Click(CellOf(2, Device::S));
    EXPECT_TRUE(Picks().empty());
    EXPECT_EQ(changes, 3);
}

TEST_F(PointList, OnlyTheRowsInViewHaveElementsAndTheyFollowTheScroll) {
    list->SetMeasurements(Samples(2000, 0.18));
    panel.LayoutNow();
    list->RebindVisibleRows();
    const int elements = list->RowElementCount();
    EXPECT_GT(elements, 3);
    EXPECT_LT(elements, 20);
    EXPECT_NE(list->RowElementFor(0), nullptr);
    EXPECT_EQ(list->RowElementFor(1500), nullptr);
    list->List()->SetScrollOffset(QPoint(0, static_cast<int>(1500 * MeasurementPointList::ROW_HEIGHT)));
    list->RebindVisibleRows();
    auto* row = list->RowElementFor(1500);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Q<Label>(MeasurementPointList::IndexLabelName)->Text(), "1501");
    EXPECT_EQ(list->RowElementCount(), elements);  // reused, not made anew
    // A tap on a reused element acts on the row it shows now.
    Click(row->Q<platform::ui::Element>(MeasurementPointList::MCellName));
    EXPECT_EQ(Picks(), (std::vector<Key>{{1500, Device::M}}));
}

}  // namespace
