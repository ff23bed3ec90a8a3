/*
 * Sizes and places boxes with plain arithmetic, keeping no state between calls. MeasureFlexBox
 * gives a box its outer size, asking the two callbacks about its contents only when a side has no
 * definite size. LayoutFlexLine takes measured items, grows or shrinks them along the main axis,
 * spreads the leftover space and returns rectangles in the caller's order. PlaceAbsolute handles
 * one item outside the line. Row and column share the same code by working in main and cross
 * sizes.
 */
#include "platform/core/flex_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::ui {

namespace {
constexpr float INF = std::numeric_limits<float>::infinity();

bool IsRow(FlexDirection d) { return d == FlexDirection::Row || d == FlexDirection::RowReverse; }
bool IsReverse(FlexDirection d) { return d == FlexDirection::RowReverse || d == FlexDirection::ColumnReverse; }
}  // namespace

bool IsDefinite(const Length& l, float reference) {
    if (l.IsAuto()) return false;
    if (l.Unit == LengthUnit::Percent && !std::isfinite(reference)) return false;
    return true;
}

float ClampSize(float v, const Length& minL, const Length& maxL, float reference) {
    // The min is applied last and so wins: v 50 with max 40 and min 60 becomes 40, then 60.
    if (IsDefinite(maxL, reference)) v = std::min(v, maxL.Resolve(reference));
    if (IsDefinite(minL, reference)) v = std::max(v, minL.Resolve(reference));
    return std::max(0.0f, v);
}

FlexSize MeasureFlexBox(const FlexBoxStyle& box, FlexSize available,
                        const std::function<FlexSize(float innerWidth, float innerHeight)>& measureContent,
                        const std::function<std::vector<FlexMeasuredChild>(FlexSize inner)>& measureChildren) {
    const float refW = available.Width;
    const float refH = available.Height;
    const float borderH = box.Border.Left + box.Border.Right;
    const float borderV = box.Border.Top + box.Border.Bottom;
    // Padding is a share of the width, as in CSS; of nothing while the width is unbounded.
    auto pad = [&](const Length& l) { return l.Resolve(std::isfinite(refW) ? refW : 0.0f); };
    const float padH = pad(box.Padding.Left) + pad(box.Padding.Right);
    const float padV = pad(box.Padding.Top) + pad(box.Padding.Bottom);
    // Declared sizes are outer sizes, padding and borders included: a width of 200 with 10 of
    // padding and 1 of border on each side leaves 178 inside. A side that is not definite starts
    // at 0 and is filled in below.
    const bool wDef = IsDefinite(box.Width, refW);
    const bool hDef = IsDefinite(box.Height, refH);
    float w = wDef ? box.Width.Resolve(refW) : 0;
    float h = hDef ? box.Height.Resolve(refH) : 0;
    if (!wDef || !hDef) {
        const float innerW = wDef ? w - padH - borderH : (std::isfinite(refW) ? refW - padH - borderH : INF);
        const float innerH = hDef ? h - padV - borderV : (std::isfinite(refH) ? refH - padV - borderV : INF);
        const FlexSize content = measureContent(std::max(0.0f, innerW), std::max(0.0f, innerH));
        const bool row = IsRow(box.Direction);
        float mainSum = 0;
        float crossMax = 0;
        const auto children = measureChildren(FlexSize{std::max(0.0f, innerW), std::max(0.0f, innerH)});
        for (const auto& c : children) {
            const auto margin = [&](const Length& l) { return l.Resolve(std::isfinite(innerW) ? innerW : 0.0f); };
            const float mw = margin(c.Margin.Left) + margin(c.Margin.Right);
            const float mh = margin(c.Margin.Top) + margin(c.Margin.Bottom);
            if (row) {
                mainSum += c.Size.Width + mw;
                crossMax = std::max(crossMax, c.Size.Height + mh);
            } else {
                mainSum += c.Size.Height + mh;
                crossMax = std::max(crossMax, c.Size.Width + mw);
            }
        }
        // In a row, children of 50x20 and 30x40 without margins need 80x40; in a column they need
        // 50x60.
        const float kidsW = row ? mainSum : crossMax;
        const float kidsH = row ? crossMax : mainSum;
        if (!wDef) w = std::max(content.Width, kidsW) + padH + borderH;
        if (!hDef) h = std::max(content.Height, kidsH) + padV + borderV;
    }
    w = ClampSize(w, box.MinWidth, box.MaxWidth, refW);
    h = ClampSize(h, box.MinHeight, box.MaxHeight, refH);
    return {w, h};
}

std::vector<FlexRect> LayoutFlexLine(const FlexContainer& container, const std::vector<FlexItem>& items) {
    std::vector<FlexRect> out(items.size());
    const FlexRect& inner = container.Content;
    const bool row = IsRow(container.Direction);
    const float innerMain = static_cast<float>(row ? inner.Width : inner.Height);
    const float innerCross = static_cast<float>(row ? inner.Height : inner.Width);
    const float innerMainStart = static_cast<float>(row ? inner.X : inner.Y);
    const float innerCrossStart = static_cast<float>(row ? inner.Y : inner.X);
    const float iw = static_cast<float>(inner.Width);
    const float ih = static_cast<float>(inner.Height);

    struct Line {
        size_t Index;
        float Main, Cross, MMainStart, MMainEnd, MCrossStart, MCrossEnd;
        Align AlignTo;
    };
    std::vector<Line> line;
    for (size_t i = 0; i < items.size(); ++i) {
        const FlexItem& item = items[i];
        // Every margin is a share of the width, as in CSS.
        const auto margin = [&](const Length& l) { return l.Resolve(iw); };
        Line it{};
        it.Index = i;
        it.Main = row ? item.Measured.Width : item.Measured.Height;
        it.Cross = row ? item.Measured.Height : item.Measured.Width;
        it.MMainStart = margin(row ? item.Margin.Left : item.Margin.Top);
        it.MMainEnd = margin(row ? item.Margin.Right : item.Margin.Bottom);
        it.MCrossStart = margin(row ? item.Margin.Top : item.Margin.Left);
        it.MCrossEnd = margin(row ? item.Margin.Bottom : item.Margin.Right);
        it.AlignTo = item.AlignSelf != Align::Auto ? item.AlignSelf : container.AlignItems;
        const Length& crossLen = row ? item.Height : item.Width;
        // Only an auto cross size stretches; a declared one keeps its measured value and sits at
        // the start. With 100 across and margins of 10 and 5, the item gets 85 before its limits.
        if (it.AlignTo == Align::Stretch && crossLen.IsAuto()) {
            it.Cross = ClampSize(innerCross - it.MCrossStart - it.MCrossEnd, row ? item.MinHeight : item.MinWidth,
                                 row ? item.MaxHeight : item.MaxWidth, innerCross);
        }
        line.push_back(it);
    }

    float used = 0;
    float growSum = 0;
    float shrinkSum = 0;
    for (const auto& it : line) {
        used += it.Main + it.MMainStart + it.MMainEnd;
        growSum += items[it.Index].Grow;
        // Shrinking is weighted by size: a large item gives up more than a small one.
        shrinkSum += items[it.Index].Shrink * it.Main;
    }
    float freeSpace = innerMain - used;
    if (freeSpace > 0 && growSum > 0) {
        for (auto& it : line) {
            const FlexItem& item = items[it.Index];
            // 90 free units over Grow 1 and 2 add 30 and 60. The min is left out because sizes go
            // up here; the shrink branch leaves out the max for the opposite reason.
            it.Main = ClampSize(it.Main + freeSpace * item.Grow / growSum, Length::Auto(),
                                row ? item.MaxWidth : item.MaxHeight, innerMain);
        }
    } else if (freeSpace < 0 && shrinkSum > 0) {
        for (auto& it : line) {
            const FlexItem& item = items[it.Index];
            // Items of 300 and 100 with Shrink 1 in a line of 300 are 100 over: the weights sum to
            // 400, so they give up 75 and 25 and end at 225 and 75.
            it.Main = ClampSize(it.Main + freeSpace * item.Shrink * it.Main / shrinkSum,
                                row ? item.MinWidth : item.MinHeight, Length::Auto(), innerMain);
        }
    }
    // Clamping can leave space over, which is not offered to the other items: if two items are due
    // 50 each and one stops at 20, the remaining 30 goes to JustifyContent.
    used = 0;
    for (const auto& it : line) used += it.Main + it.MMainStart + it.MMainEnd;
    freeSpace = innerMain - used;

    float offset = 0;
    float gap = 0;
    const auto n = static_cast<float>(line.size());
    switch (container.JustifyContent) {
        case Justify::FlexStart: break;
        // An overflowing line has negative free space, so centring spills equally at both ends,
        // while FlexEnd spills at the start.
        case Justify::Center: offset = freeSpace / 2; break;
        case Justify::FlexEnd: offset = freeSpace; break;
        case Justify::SpaceBetween:
            // The guard on n avoids a division by zero; three items with 60 free get gaps of 30.
            // The spacing modes fall back to the start edge when nothing is free.
            if (freeSpace > 0 && n > 1) gap = freeSpace / (n - 1);
            break;
        case Justify::SpaceAround:
            if (freeSpace > 0 && n > 0) {
                // Two items with 80 free are laid out as 20, item, 40, item, 20.
                gap = freeSpace / n;
                offset = gap / 2;
            }
            break;
        case Justify::SpaceEvenly:
            if (freeSpace > 0 && n > 0) {
                gap = freeSpace / (n + 1);
                offset = gap;
            }
            break;
    }
    // Reversed after sizing, so only the order of placement changes; Index still sends each result
    // to its item's slot in out.
    if (IsReverse(container.Direction)) std::reverse(line.begin(), line.end());
    float pos = innerMainStart + offset;
    for (auto& it : line) {
        const FlexItem& item = items[it.Index];
        pos += it.MMainStart;
        float crossPos = innerCrossStart + it.MCrossStart;
        if (it.AlignTo == Align::Center) {
            // The item is centred together with its margins: 100 across, a size of 40 and a start
            // margin of 10 leave 50, so it begins at 25 + 10 = 35.
            crossPos = innerCrossStart + (innerCross - it.Cross - it.MCrossStart - it.MCrossEnd) / 2 + it.MCrossStart;
        } else if (it.AlignTo == Align::FlexEnd) {
            crossPos = innerCrossStart + innerCross - it.MCrossEnd - it.Cross;
        }
        FlexRect r = row ? FlexRect{pos, crossPos, it.Main, it.Cross} : FlexRect{crossPos, pos, it.Cross, it.Main};
        // Relative offsets: left wins over right, top over bottom.
        const FlexEdges& o = item.Offset;
        // The shift touches only this rectangle, not pos, so the following items stay where they
        // are. A Right of 10 moves the item 10 to the left.
        r.X += !o.Left.IsAuto() ? o.Left.Resolve(iw) : (!o.Right.IsAuto() ? -o.Right.Resolve(iw) : 0.0f);
        r.Y += !o.Top.IsAuto() ? o.Top.Resolve(ih) : (!o.Bottom.IsAuto() ? -o.Bottom.Resolve(ih) : 0.0f);
        out[it.Index] = r;
        pos += it.Main + it.MMainEnd + gap;
    }

    return out;
}

FlexRect PlaceAbsolute(const FlexContainer& container, const FlexItem& item) {
    const FlexRect& inner = container.Content;
    const FlexRect& box = container.PaddingBox;
    const float bw = static_cast<float>(box.Width);
    const float bh = static_cast<float>(box.Height);
    const auto margin = [&](const Length& l) { return l.Resolve(bw); };
    const Length &l = item.Offset.Left, &r = item.Offset.Right, &t = item.Offset.Top, &b = item.Offset.Bottom;
    const float ml = margin(item.Margin.Left), mr = margin(item.Margin.Right);
    const float mt = margin(item.Margin.Top), mb = margin(item.Margin.Bottom);
    float w = item.Measured.Width;
    float h = item.Measured.Height;
    // An auto size between two offsets stretches to them.
    if (item.Width.IsAuto() && !l.IsAuto() && !r.IsAuto()) {
        // In a padding box 300 wide, Left 10 and Right 20 without margins give 270. This must
        // precede the placement below, which uses the final w and h when anchoring to the right or
        // bottom.
        w = ClampSize(bw - l.Resolve(bw) - r.Resolve(bw) - ml - mr, item.MinWidth, item.MaxWidth, bw);
    }
    if (item.Height.IsAuto() && !t.IsAuto() && !b.IsAuto()) {
        h = ClampSize(bh - t.Resolve(bh) - b.Resolve(bh) - mt - mb, item.MinHeight, item.MaxHeight, bh);
    }
    // Without offsets it stays where the line would start.
    float x = static_cast<float>(inner.X) + ml;
    float y = static_cast<float>(inner.Y) + mt;
    // Left wins when both offsets are set. Each axis is decided separately, so an item may be
    // pinned by Right and still take its y from the content box.
    if (!l.IsAuto()) {
        x = static_cast<float>(box.X) + l.Resolve(bw) + ml;
    } else if (!r.IsAuto()) {
        x = static_cast<float>(box.X + box.Width) - r.Resolve(bw) - mr - w;
    }
    if (!t.IsAuto()) {
        y = static_cast<float>(box.Y) + t.Resolve(bh) + mt;
    } else if (!b.IsAuto()) {
        y = static_cast<float>(box.Y + box.Height) - b.Resolve(bh) - mb - h;
    }
    return FlexRect{x, y, w, h};
}

}  // namespace platform::ui
