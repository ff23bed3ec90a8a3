#pragma once
// Base of the widgets that carry a style sheet of their own: the sheet is loaded from the
// resources by name once per run and shared through a static cache. Also the helpers that build
// elements with classes and append children.
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

#include "platform/qt/element.h"
#include "platform/qt/style_sheet.h"

class CustomElement : public platform::ui::Element {
public:
    static platform::ui::Element* CreateNamedElement(const QString& name, const QStringList& classes);
    static platform::ui::Element* CreateNamedElement(const QString& className);
    template <class T>
    static T* CreateElement(T* element, const QStringList& classes) {
        for (const auto& c : classes) element->AddToClassList(c);
        return element;
    }
    // Adds the classes, then appends the child to the parent's own children (not to a content
    // container the parent may have).
    static void AddChildToElement(platform::ui::Element* parent, platform::ui::Element* child, const QStringList& childClasses);
    // One class list per child when the counts match; otherwise every child without classes.
    static void AddChildrenToElement(platform::ui::Element* parent, const std::vector<platform::ui::Element*>& children,
                                     const std::vector<QStringList>& childrenClasses);

    // Sheets loaded so far, by name (shared by every subclass; only sheets that loaded).
    static const std::map<QString, platform::ui::StyleSheetPtr>& StyleSheetCache() { return styleSheetCache(); }

protected:
    explicit CustomElement(const QString& styleRes);

    using platform::ui::Element::AddStyleSheet;
    void AddStyleSheet(const QString& styleRes);
    virtual void CreateChildElement(platform::ui::Element* element, const QStringList& classes);
    void AddToClassesList(const QStringList& classes);
    void CreateSizedBox(float width = 0, float height = 0, platform::ui::LengthUnit unit = platform::ui::LengthUnit::Percent);
    void AddSizedBoxToElement(platform::ui::Element* element, float width = 0, float height = 0,
                              platform::ui::LengthUnit unit = platform::ui::LengthUnit::Percent);

private:
    static platform::ui::StyleSheetPtr LoadStyleSheet(const QString& styleRes);
    static std::map<QString, platform::ui::StyleSheetPtr>& styleSheetCache();
};
