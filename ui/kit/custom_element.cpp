/*
 * Gives derived widgets their style sheet by name and offers helpers that assemble child elements.
 * The constructor asks for the sheet, which comes from a cache shared by all instances or is
 * loaded and stored there. The child helpers lead to one path that adds the classes first and the
 * child to its parent second.
 */
#include "ui/kit/custom_element.h"

#include "core/log.h"

using platform::ui::Element;
using platform::ui::Length;
using platform::ui::LengthUnit;

// The map is created on first use, so it is ready even for a widget built during static
// initialisation.
std::map<QString, platform::ui::StyleSheetPtr>& CustomElement::styleSheetCache() {
    static std::map<QString, platform::ui::StyleSheetPtr> cache;
    return cache;
}

CustomElement::CustomElement(const QString& styleRes) { AddStyleSheet(styleRes); }

void CustomElement::AddStyleSheet(const QString& styleRes) {
    // An empty name means no sheet and is not worth a warning.
    if (styleRes.isEmpty()) return;
    if (auto sheet = LoadStyleSheet(styleRes)) Element::AddStyleSheet(sheet);
}

platform::ui::StyleSheetPtr CustomElement::LoadStyleSheet(const QString& styleRes) {
    auto& cache = styleSheetCache();
    if (auto it = cache.find(styleRes); it != cache.end()) return it->second;
    auto sheet = platform::ui::StyleSheet::Load(styleRes);
    // A failure is not cached: the next widget asking for the same name tries again and logs
    // again.
    if (!sheet) {
        Libraries::Log::Warning("ui.kit", "StyleSheet '" + styleRes.toStdString() + "' No found.");
        return nullptr;
    }
    cache.emplace(styleRes, sheet);
    return sheet;
}

void CustomElement::CreateChildElement(Element* element, const QStringList& classes) { AddChildToElement(this, element, classes); }

void CustomElement::AddToClassesList(const QStringList& classes) {
    for (const auto& c : classes) AddToClassList(c);
}

namespace {
// One unit serves both sides: 50 and 20 in percent make a box half as wide and a fifth as high as
// its parent.
Element* SizedBox(float width, float height, LengthUnit unit) {
    auto* box = new Element();
    box->Style().SetWidth(Length{width, unit});
    box->Style().SetHeight(Length{height, unit});
    return box;
}
}  // namespace

void CustomElement::CreateSizedBox(float width, float height, LengthUnit unit) { HierarchyAdd(SizedBox(width, height, unit)); }

void CustomElement::AddSizedBoxToElement(Element* element, float width, float height, LengthUnit unit) {
    AddChildToElement(element, SizedBox(width, height, unit), {});
}

Element* CustomElement::CreateNamedElement(const QString& name, const QStringList& classes) {
    auto* e = new Element();
    e->SetName(name);
    for (const auto& c : classes) e->AddToClassList(c);
    return e;
}

// The same string becomes both the element's name and its only class.
Element* CustomElement::CreateNamedElement(const QString& className) { return CreateNamedElement(className, {className}); }

void CustomElement::AddChildToElement(Element* parent, Element* child, const QStringList& childClasses) {
    CreateElement(child, childClasses);
    parent->HierarchyAdd(child);
}

void CustomElement::AddChildrenToElement(Element* parent, const std::vector<Element*>& children,
                                         const std::vector<QStringList>& childrenClasses) {
    // Lists are matched by position only if the counts agree. Three children with two lists are
    // all added without classes, rather than the first two being styled.
    const bool paired = children.size() == childrenClasses.size();
    for (size_t i = 0; i < children.size(); ++i) AddChildToElement(parent, children[i], paired ? childrenClasses[i] : QStringList());
}
