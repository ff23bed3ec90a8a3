/*
 * Small factories for the tolerance cards and table, which create a node, give it its class and
 * hang it under the parent at once, plus two text formatters for numbers and the speed caption.
 */
#include "screens/setup/tolerance_elements.h"

#include <QLocale>

#include "core/l10n/i18n.h"

namespace ToleranceElements {

platform::ui::Element* Make(const char* cls, platform::ui::Element* parent) {
    auto* e = new platform::ui::Element();
    e->AddToClassList(cls);
    parent->HierarchyAdd(e);
    return e;
}

platform::ui::Label* MakeLabel(const QString& text, const char* cls, platform::ui::Element* parent) {
    auto* label = new platform::ui::Label(text);
    // A null class leaves the label unstyled.
    if (cls) label->AddToClassList(cls);
    parent->HierarchyAdd(label);
    return label;
}

// 1500 gives "1500", while 12345678 needs eight digits and goes to exponent form.
QString General(double value) { return QLocale::c().toString(value, 'g', 7); }

QString SpeedCaption(const QString& speed) {
    return "<b>" + speed + "</b> " + QString::fromStdString(Internationalization::I18n::Current().Rpm);
}

}  // namespace ToleranceElements
