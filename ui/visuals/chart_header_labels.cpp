/*
 * Lays out and paints a two-row table, headers above values, in which each column is as wide as
 * its wider text. SetHeaders decides the columns and must come before SetValues, which does
 * nothing while there are none. Both change label texts and, when something differs, run
 * BuildLayout, which measures the texts, places the labels and stores the cell rectangles. Draw
 * only fills those stored rectangles; the labels show the texts themselves.
 */
#include "ui/visuals/chart_header_labels.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "platform/qt/painter2d.h"

using platform::ui::Label;
using platform::ui::Length;

const QColor ChartHeaderLabels::CELL_COLOR = QColor::fromRgbF(1, 1, 1, 0.05f);

ChartHeaderLabels::ChartHeaderLabels() {
    SetPickingMode(platform::ui::PickingMode::Ignore);
    AddToClassList(StyleRoot);
    SetPaintCallback([this](platform::ui::Painter2D& painter) { Draw(painter); });
    // Text is measured with the sheets' font, which the labels have only once in a panel.
    RegisterCallback<platform::ui::AttachToPanelEvent>([this](platform::ui::AttachToPanelEvent&) {
        // A layout made before attachment may rest on another font, so the columns are measured
        // again here.
        if (!_headerLabels.empty()) {
            BuildLayout();
            update();
        }
    });
}

// Blank text becomes a dash, so a cell is never empty and the comparison in SetTextIfChanged sees
// one form for null, empty and whitespace.
QString ChartHeaderLabels::NormalizeText(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("-") : trimmed;
}

float ChartHeaderLabels::MeasureTextWidth(Label& label, const QString& text) {
    const QString normalized = NormalizeText(text);
    const auto length = static_cast<float>(normalized.size());
    // With the sheets' font: out of a panel a label reads its sheets only when asked.
    label.ResolveStyle();
    double w = QFontMetricsF(label.font()).horizontalAdvance(normalized);
    // The negated test also catches NaN; the fallback is a fixed width per character.
    if (!(w > 0) || !std::isfinite(w)) w = length * FALLBACK_CHAR_WIDTH;
    // Rounding up and the extra allowance keep the text from being cut by a fraction of a pixel.
    const double result = std::ceil(w) + 2.0 * CELL_PADDING_X + TEXT_MEASURE_EXTRA;
    if (!std::isfinite(result)) return length * FALLBACK_CHAR_WIDTH + 2.0f * CELL_PADDING_X + TEXT_MEASURE_EXTRA;
    return std::max(0.0f, static_cast<float>(result));
}

bool ChartHeaderLabels::SetTextIfChanged(Label* label, const QString& text) {
    if (label->Text() == text) return false;
    label->SetText(text);
    return true;
}

Label* ChartHeaderLabels::CreateCellLabel(bool headerStyle) {
    auto* label = new Label(QStringLiteral("-"));
    label->SetPickingMode(platform::ui::PickingMode::Ignore);
    label->SetEnableRichText(false);
    label->Style().SetPosition(platform::ui::Position::Absolute);
    label->AddToClassList(StyleText);
    label->AddToClassList(headerStyle ? StyleTextHeader : StyleTextValue);
    return label;
}

void ChartHeaderLabels::SetHeaders(const QStringList& headers) {
    if (headers.isEmpty()) {
        ClearColumns();
        return;
    }
    // A different count replaces all labels, so earlier values are lost and read as dashes until
    // SetValues runs again.
    if (headers.size() != ColumnCount()) RebuildColumns(static_cast<int>(headers.size()));
    bool changed = false;
    // The non-short-circuit |= matters: with || the labels after the first changed one would keep
    // their old text.
    for (int i = 0; i < ColumnCount(); ++i) changed |= SetTextIfChanged(_headerLabels[static_cast<size_t>(i)], NormalizeText(headers[i]));
    // New labels already read "-", so blank headers report no change after a rebuild; the empty
    // rectangle list still forces the first layout.
    if (changed || _cellRects.empty()) {
        BuildLayout();
        update();
    }
}

void ChartHeaderLabels::SetValues(const QStringList& values) {
    if (_headerLabels.empty()) return;
    bool changed = false;
    for (int i = 0; i < ColumnCount(); ++i) {
        // Missing values become dashes and surplus ones are ignored: with three columns, the
        // values 5 and 7 give 5, 7 and "-".
        const QString text = i < values.size() ? NormalizeText(values[i]) : QStringLiteral("-");
        changed |= SetTextIfChanged(_valueLabels[static_cast<size_t>(i)], text);
    }
    if (changed) {
        BuildLayout();
        update();
    }
}

void ChartHeaderLabels::ClearColumns() {
    for (Label* l : _headerLabels) delete l;
    for (Label* l : _valueLabels) delete l;
    // The lists must be emptied with the deletion, since later calls would otherwise reach deleted
    // labels.
    _headerLabels.clear();
    _valueLabels.clear();
    _columnWidths.clear();
    _cellRects.clear();
    Style().SetWidth(Length::Px(0));
    Style().SetHeight(Length::Px(0));
    update();
}

void ChartHeaderLabels::RebuildColumns(int count) {
    ClearColumns();
    for (int i = 0; i < count; ++i) {
        Label* header = CreateCellLabel(true);
        // The first value cell holds the row's title (the unit code), styled as a header.
        Label* value = CreateCellLabel(i == 0);
        _headerLabels.push_back(header);
        _valueLabels.push_back(value);
        HierarchyAdd(header);
        HierarchyAdd(value);
        // A placeholder that keeps the widths parallel to the labels, because BuildLayout assigns
        // by index.
        _columnWidths.push_back(0);
    }
}

void ChartHeaderLabels::BuildLayout() {
    const size_t n = _headerLabels.size();
    if (n == 0) return;
    ++_layoutCount;
    _cellRects.clear();
    double total = 0;
    double minimumTotal = 0;
    for (size_t i = 0; i < n; ++i) {
        const float minimum = i == 0 ? MIN_FIRST_COLUMN_WIDTH : MIN_COLUMN_WIDTH;
        float w = std::max(MeasureTextWidth(*_headerLabels[i], _headerLabels[i]->Text()),
                           MeasureTextWidth(*_valueLabels[i], _valueLabels[i]->Text()));
        w = std::isfinite(w) ? std::max(w, minimum) : minimum;
        _columnWidths[i] = w;
        total += w;
        minimumTotal += minimum;
    }
    // Gaps lie only between columns, so three columns have two; n is at least 1 here, which keeps
    // the unsigned subtraction from wrapping.
    const double gaps = static_cast<double>(n - 1) * CELL_GAP;
    double width = total + gaps;
    if (!(width >= 0) || !std::isfinite(width)) width = minimumTotal + gaps;
    Style().SetWidth(Length::Px(static_cast<float>(width)));
    Style().SetHeight(Length::Px(2 * ROW_HEIGHT + CELL_GAP));
    for (int row = 0; row < 2; ++row) {
        const float y = static_cast<float>(row) * (ROW_HEIGHT + CELL_GAP);
        float x = 0;
        for (size_t i = 0; i < n; ++i) {
            const float w = _columnWidths[i];
            // Rectangles are stored row by row: with three columns, 0 to 2 are headers and 3 to 5
            // values.
            _cellRects.emplace_back(x, y, w, ROW_HEIGHT);
            Label* label = row == 0 ? _headerLabels[i] : _valueLabels[i];
            auto& style = label->Style();
            style.SetLeft(Length::Px(x + CELL_PADDING_X));
            style.SetTop(Length::Px(y));
            style.SetWidth(Length::Px(std::max(w - 2.0f, 0.0f)));
            style.SetHeight(Length::Px(ROW_HEIGHT));
            style.SetTextAlign(platform::ui::TextAlign::MiddleCenter);
            x += w + CELL_GAP;
        }
    }
}

void ChartHeaderLabels::Draw(platform::ui::Painter2D& painter) {
    const QRectF content = ContentRect();
    // Before the first layout, after ClearColumns or in a collapsed box there is nothing to fill.
    if (_cellRects.empty() || !(content.width() > 0) || !(content.height() > 0)) return;
    painter.FillColor = CELL_COLOR;
    for (const QRectF& r : _cellRects) {
        painter.BeginPath();
        painter.MoveTo(r.topLeft());
        painter.LineTo(r.topRight());
        painter.LineTo(r.bottomRight());
        painter.LineTo(r.bottomLeft());
        painter.ClosePath();
        painter.Fill(platform::ui::FillRule::NonZero);
    }
}
