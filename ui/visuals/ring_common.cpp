#include "ui/visuals/ring_common.h"

#include "platform/core/frame_loop.h"

namespace visuals {

double FrameSeconds() {
    auto* loop = platform::FrameLoop::TryCurrent();
    return loop ? static_cast<double>(loop->NowMs()) / 1000.0 : 0.0;
}

std::optional<std::string> StringAttribute(const platform::ui::MarkupAttributes& attrs, const char* name) {
    auto v = attrs.String(name);
    if (!v) return std::nullopt;
    return v->toStdString();
}

std::optional<Color> ColorAttribute(const platform::ui::MarkupAttributes& attrs, const char* name) {
    auto v = StringAttribute(attrs, name);
    if (!v) return std::nullopt;
    auto parsed = Libraries::ColorUtils::TryParseHtmlString(*v);
    if (!parsed && !v->empty() && (*v)[0] != '#') parsed = Libraries::ColorUtils::TryParseHtmlString("#" + *v);
    return parsed;
}

}  // namespace visuals
