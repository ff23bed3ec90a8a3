// Pictures of the results content and the live overlay on a real X server; they are written to
// $AO_GALLERY_DIR when it is set. Grades are checked by pixel.
#include <QDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "results_fixture.h"
#include "tests/support/qt_main/x_server_main.h"
#include "screens/results/control_end_express.h"
#include "ui/visuals/result_field.h"
#include "screens/results/live_ui.h"
#include "screens/results/results_screen.h"
#include "screens/results/results_ui.h"
#include "ui/kit/action_button.h"
#include "ui/kit/custom_element.h"
#include "ui/kit/flat_button.h"

namespace {

using F = DimensionsFields;

// The result fields' look comes with the results content's kit sheet.
struct KitHost : CustomElement {
    KitHost() : CustomElement(ResultsUI::ResultsKitResource) {}
};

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

// Where a field's light pictogram pixels lie in one column of the picture: the first row and the
// count, within the icon holder.
struct LightSpan {
    int Top = -1;
    int Count = 0;
};
LightSpan LightRun(const QImage& img, platform::ui::Element* holder, int x) {
    const QRect box(holder->mapTo(holder->window(), QPoint(0, 0)), holder->size());
    LightSpan run;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        if (img.pixelColor(x, y).lightness() < 180) continue;
        if (run.Top < 0) run.Top = y;
        ++run.Count;
    }
    return run;
}

// Each result field carries a small picture of the two shaft ends beside its value: the right end
// stands off the left one by the offset's direction, or leans by the angularity's. It is drawn big
// enough to read as shafts (not as a dash beside the value).
TEST_F(ResultsPictures, ResultFieldsShowTheShaftEndsInTheValuesDirection) {
    const auto bad = EvaluationValueResultMeasurement::Bad;
    struct Case {
        ResultField::Type Type;
        float Value;
        int RightLower;  // the right end's top against the left end's: +1 lower, -1 higher, 0 level
    };
    const Case cases[] = {{ResultField::Type::Offset, -0.30f, +1},
                          {ResultField::Type::Offset, 0.30f, -1},
                          {ResultField::Type::Offset, 0.0f, 0}};
    auto* host = new KitHost();
    root->Add(host);
    std::vector<ResultField*> fields;
    for (const auto& c : cases) {
        auto* field = new ResultField(c.Value == 0.0f ? EvaluationValueResultMeasurement::Excellent : bad, c.Value, c.Type, false);
        field->Style().SetMarginBottom(platform::ui::Length::Px(8));
        host->Add(field);
        fields.push_back(field);
    }
    const QImage img = Shoot("result-field-pictograms");
    for (size_t i = 0; i < fields.size(); ++i) {
        auto* holder = fields[i]->LeftIcon()->Parent();
        ASSERT_NE(holder, nullptr);
        const auto centreX = [&](platform::ui::Element* icon) { return icon->mapTo(icon->window(), icon->rect().center()).x(); };
        const LightSpan left = LightRun(img, holder, centreX(fields[i]->LeftIcon()));
        const LightSpan right = LightRun(img, holder, centreX(fields[i]->RightIcon()));
        EXPECT_GE(left.Count, 8) << "case " << i << ": the left shaft end is a dash";
        EXPECT_GE(right.Count, 8) << "case " << i << ": the right shaft end is a dash";
        EXPECT_GE(fields[i]->LeftIcon()->width(), 18) << "case " << i;
        const int shift = right.Top - left.Top;
        if (cases[i].RightLower == 0) {
            EXPECT_EQ(shift, 0) << "case " << i;
        } else {
            EXPECT_GE(shift * cases[i].RightLower, 4) << "case " << i << ": shift " << shift;
        }
    }
}

// How much of one shaft end a part of a field's picture holds: every pixel counts by how far it
// goes from the field's colour towards the pictogram's (its coverage), so a whole end counts as its
// area at any lean; the first and second moments give where it lies and which way it leans.
struct Coverage {
    double Area = 0;
    double AngleDeg = 0;  // the long axis against the horizontal, clockwise on screen
};
Coverage CoverageIn(const QImage& img, const QRect& part, QColor field, QColor ink) {
    const auto sum = [](QColor c) { return c.red() + c.green() + c.blue(); };
    const double span = sum(ink) - sum(field);
    double a = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x) {
            const double w = std::clamp((sum(img.pixelColor(x, y)) - sum(field)) / span, 0.0, 1.0);
            a += w;
            sx += w * x;
            sy += w * y;
            sxx += w * x * x;
            syy += w * y * y;
            sxy += w * x * y;
        }
    }
    Coverage c;
    c.Area = a;
    if (a <= 0) return c;
    const double mx = sx / a, my = sy / a;
    const double cxx = sxx / a - mx * mx, cyy = syy / a - my * my, cxy = sxy / a - mx * my;
    c.AngleDeg = 0.5 * std::atan2(2 * cxy, cxx - cyy) * 180.0 / 3.14159265358979;
    return c;
}

// A leaning right shaft end is drawn whole: as much of it shows as of the upright left one, and
// it leans by the field's turn. Its corners reach beyond its own upright box, and past the icon
// holder's edge with the lean's shift.
TEST_F(ResultsPictures, ALeaningShaftEndIsDrawnWhole) {
    using Grade = EvaluationValueResultMeasurement;
    struct Case {
        ResultField::Type Type;
        Grade Status;
        float Value;
        const char* FieldColour;
    };
    const Case cases[] = {{ResultField::Type::Fissure, Grade::Bad, -0.2f, "#F22D2D"},
                          {ResultField::Type::Fissure, Grade::Bad, 0.2f, "#F22D2D"},
                          {ResultField::Type::Fissure, Grade::Acceptable, -0.06f, "#F28C43"},
                          {ResultField::Type::SpacerShaft, Grade::Acceptable, 0.06f, "#F28C43"},
                          {ResultField::Type::Fissure, Grade::Excellent, 0.01f, "#006D55"},
                          {ResultField::Type::Offset, Grade::Bad, 0.3f, "#F22D2D"}};
    auto* host = new KitHost();
    root->Add(host);
    std::vector<ResultField*> fields;
    for (const auto& c : cases) {
        auto* field = new ResultField(Grade::Excellent, 9.0f, c.Type, false);
        field->SetValue(c.Status, c.Value, false);
        field->Style().SetMarginBottom(platform::ui::Length::Px(8));
        host->Add(field);
        fields.push_back(field);
    }
    const QImage img = Shoot("result-field-leaning-ends");
    for (size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        ResultField* field = fields[i];
        const auto inWindow = [](QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); };
        const QRect box = inWindow(field);
        const QRect holder = inWindow(field->LeftIcon()->Parent());
        // Left and right of the gap between the two ends' upright boxes, over the field's upper part
        // (the unit text is at its bottom).
        const int split = (inWindow(field->LeftIcon()).center().x() + inWindow(field->RightIcon()).center().x()) / 2;
        const QRect leftPart(QPoint(holder.left(), box.top()), QPoint(split - 1, holder.bottom() + 2));
        const QRect rightPart(QPoint(split, box.top()), QPoint(box.right(), holder.bottom() + 2));
        const QColor fieldColour(cases[i].FieldColour);
        const QColor ink = QColor::fromRgbF(0.85f + 0.15f * fieldColour.redF(), 0.85f + 0.15f * fieldColour.greenF(),
                                            0.85f + 0.15f * fieldColour.blueF());
        ASSERT_TRUE(Near(img.pixelColor(box.left() + 4, box.bottom() - 20), fieldColour))
            << img.pixelColor(box.left() + 4, box.bottom() - 20).name().toStdString();
        const Coverage left = CoverageIn(img, leftPart, fieldColour, ink);
        const Coverage right = CoverageIn(img, rightPart, fieldColour, ink);
        const float turn = field->RightIcon()->Style().Rotate().value_or(0.0f);
        EXPECT_GT(left.Area, 150.0);
        EXPECT_NEAR(right.Area, left.Area, 0.02 * left.Area) << "turned " << turn;
        EXPECT_NEAR(left.AngleDeg, 0.0, 0.5);
        EXPECT_NEAR(right.AngleDeg, turn, 1.0);
    }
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

int main(int argc, char** argv) { return ui_test::RunOnXServer(argc, argv); }
