#pragma once
// Markup documents: elements created by type name with named attributes.
//
//   <ui>
//     <Element name="column" class="side-bar buttons">
//       <ActionButton text="Home" icon-name="home-icon" color="Green"/>
//     </Element>
//   </ui>
//
// Each type registers a factory (its default constructor) and an applier that sets the
// attributes present, one by one through the type's own setters, in the type's own order. The
// loader then sets "name", "class", "binding-path" and "picking-mode" on every element and appends
// the children.
#include <QHash>
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

#include "core/ao_result.h"
#include "platform/qt/element.h"

namespace platform::ui {

class MarkupAttributes {
public:
    void Set(const QString& name, const QString& value) { _values.insert(name, value); }
    bool Has(const QString& name) const { return _values.contains(name); }
    std::optional<QString> String(const QString& name) const;
    std::optional<int> Int(const QString& name) const;
    std::optional<unsigned> UInt(const QString& name) const;
    std::optional<float> Float(const QString& name) const;
    std::optional<bool> Bool(const QString& name) const;
    // An enumeration member by name (case-insensitive).
    template <class E>
    std::optional<E> Enum(const QString& name, std::initializer_list<std::pair<const char*, E>> members) const {
        auto v = String(name);
        if (!v) return std::nullopt;
        for (const auto& [member, value] : members) {
            if (v->compare(QLatin1String(member), Qt::CaseInsensitive) == 0) return value;
        }
        return std::nullopt;
    }

private:
    QHash<QString, QString> _values;
};

class Markup {
public:
    using Factory = std::function<Element*()>;
    using Applier = std::function<void(Element&, const MarkupAttributes&)>;

    // Registers a type by name (a later registration replaces an earlier one).
    static void Register(const QString& typeName, Factory factory, Applier applier = {});
    template <class T>
    static void Register(const QString& typeName, std::function<void(T&, const MarkupAttributes&)> applier = {}) {
        Register(
            typeName, [] { return new T(); },
            applier ? Applier([applier](Element& e, const MarkupAttributes& a) { applier(static_cast<T&>(e), a); })
                    : Applier());
    }
    static bool IsRegistered(const QString& typeName);

    // Builds the document's elements under a new container element (the document's root), which
    // the caller owns. Unknown types are skipped with a warning; malformed XML is a failure.
    static Libraries::AOResult<Element*> Parse(const QString& xml);
    static Libraries::AOResult<Element*> Load(const QString& resourcePath);
};

}  // namespace platform::ui
