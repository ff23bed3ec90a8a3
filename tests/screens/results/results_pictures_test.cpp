// Pictures of the results content and the live overlay on a real X server; they are written to
// $AO_GALLERY_DIR when it is set. Grades are checked by pixel.
#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

#include <cstdlib>

#include "results_fixture.h"
#include "screens/results/control_end_express.h"
#include "screens/results/live_ui.h"
#include "screens/results/results_screen.h"
#include "screens/results/results_ui.h"
#include "ui/kit/action_button.h"
#include "ui/kit/flat_button.h"

namespace {

using F = DimensionsFields;

struct ResultsPictures : results_test::ModelsFixture {
    void SetUp() override {
        ModelsFixture::SetUp();
        setup.SetFeetCount(MachineType::S, 2);
        for (auto [field, value] : {std::pair{F::BetweenUnits, 200.0f}, {F::CouplingToAOM, 100.0f},
                                    {F::CouplingToFirstFootM, 150.0f}, {F::BetweenFeetM, 300.0f},
                                    {F::CouplingToFirstFootS, 150.0f}, {F::BetweenFeetS, 300.0f}})
            setup.Dimensions().SetFieldValue(field, value);
        setup.BaseBound().CustomizationEnabled = true;
        auto* screen = new platform::ui::Element();
        screen->Style().SetFlexGrow(1);
        screen->Style().SetBackgroundColor(QColor("#121212"));
        panel.Add(screen);
        root = screen;
    }
    QImage Shoot(const char* name) {
        panel.LayoutNow();
        Run(2500);
        panel.LayoutNow();
        QImage img = panel.grab().toImage();
        if (const char* dir = std::getenv("AO_GALLERY_DIR")) {
            QDir().mkpath(dir);
            img.save(QString("%1/%2.png").arg(dir, name));
        }
        return img;
    }
    static QColor Centre(const QImage& img, platform::ui::Element* e, QPoint offset = {}) {
        const QPoint p = e->mapTo(e->window(), e->rect().center()) + offset;
        return img.pixelColor(p);
    }
    static bool Near(QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 14 && std::abs(a.green() - b.green()) < 14 && std::abs(a.blue() - b.blue()) < 14;
    }
    platform::ui::Element* root = nullptr;
};

TEST_F(ResultsPictures, ResultsContentShowsGradesCorrectionsAndTiltedMachines) {
    ResultMeasurement result;
    result.VerticalOffset = 0.12f;
    result.VerticalFissure = 0.02f;
    result.HorizontalOffset = -0.30f;
    result.HorizontalFissure = -0.08f;
    ActionButton live{[] {}, "live"};
    ActionButton va{[] {}, "virtual"};
    auto corrections = [result]() -> std::optional<std::vector<FootCorrections>> {
        std::vector<FootCorrections> value;
        Libraries::FailurePtr error;
        if (!ResultsMeasurement::GetFeetCorrections(result).TryPick(value, error)) return std::nullopt;
        return value;
    };
    auto* ui = new ResultsUI(result, &ResultsScreen::MachineViewOf, corrections, false, false, &live, &va);
    root->Add(ui);
    platform::Forget(ui->Show());
    const QImage img = Shoot("results-content");
    const auto grades = ResultsMeasurement::EvaluateResult(result, *tolerances.SelectedTolerance());
    ASSERT_EQ(grades.HorizontalOffset, EvaluationValueResultMeasurement::Bad);
    EXPECT_TRUE(Near(Centre(img, ui->ValuesHorizontal()->FieldTop(), QPoint(-80, 0)), QColor("#F22D2D")))
        << Centre(img, ui->ValuesHorizontal()->FieldTop(), QPoint(-80, 0)).name().toStdString();
    ASSERT_NE(ui->StandVertical()->LineM(), nullptr);
    EXPECT_TRUE(Near(Centre(img, ui->StandVertical()->LineS()),
                     MeasuringStandDisplacementUI::GetEvaluationColor(grades.Vertical)));
}

TEST_F(ResultsPictures, LiveOverlayShowsThePlaneValuesAndTheFeet) {
    auto* ui = new LiveUI([](LiveUI::Mode) {}, LiveUI::Mode::Horizontal, EvaluationValueResultMeasurement::Acceptable,
                          EvaluationValueResultMeasurement::Excellent, Models::CouplingType::Standard,
                          LiveUI::StyleResource, ResultValues::Axis::Horizontal, 0.0f, 0.0f, false, false);
    root->Add(ui);
    ui->Values()->FieldTop()->SetValue(EvaluationValueResultMeasurement::Acceptable, 0.07f, false);
    ui->Values()->FieldBottom()->SetValue(EvaluationValueResultMeasurement::Excellent, -0.02f, false);
    ui->CorrectionFields()[2]->SetValue(0.31, false);
    ui->CorrectionFields()[3]->SetValue(-0.12, false);
    ui->ShowValues();
    const QImage img = Shoot("live-overlay");
    EXPECT_TRUE(Near(Centre(img, ui->Values()->FieldTop(), QPoint(-80, 0)), QColor("#F28C43")))
        << Centre(img, ui->Values()->FieldTop(), QPoint(-80, 0)).name().toStdString();
    EXPECT_TRUE(ui->VerticalBtn()->IsShown());
}

TEST_F(ResultsPictures, ExpressClosingPanelOffersTheReportAndTheAlignment) {
    auto* end = new ControlEndExpress([] {});
    root->Add(end);
    end->Show();
    const QImage img = Shoot("express-closing-panel");
    EXPECT_TRUE(end->IsVisible());
    const QPoint edge(end->AlignmentButton()->width() / 2 - 10, 0);
    EXPECT_TRUE(Near(Centre(img, end->AlignmentButton(), edge), QColor("#99FF5A")))
        << "the alignment button goes on: green " << Centre(img, end->AlignmentButton(), edge).name().toStdString();
    const QPoint corner(end->ReportButton()->InnerButton()->width() / 2 - 10, 0);
    EXPECT_TRUE(Near(Centre(img, end->ReportButton()->InnerButton(), corner), QColor("#3D8BFF")))
        << Centre(img, end->ReportButton()->InnerButton(), corner).name().toStdString();
    end->Hide();
    Run(ControlEndExpress::RemoveDelayMs + 100);
    EXPECT_EQ(end->Parent(), nullptr) << "faded out and left the tree";
    delete end;
}

}  // namespace

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing = listing || std::string(argv[i]) == "--gtest_list_tests";
    setenv("QT_QPA_PLATFORM", listing ? "offscreen" : "xcb", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
