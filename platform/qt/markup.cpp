/*
 * Builds an element tree from XML text. Load fetches the text and hands it to Parse, which looks
 * up each tag in a registry shared by the whole process, makes the element, applies its attributes
 * and adds it to the element of the enclosing tag. An unknown tag is logged and dropped with
 * everything inside it, while malformed XML fails the whole parse. On success the caller takes
 * over a raw pointer to the container.
 */
#include "platform/qt/markup.h"

#include <QXmlStreamReader>
#include <vector>

#include "core/log.h"
#include "platform/qt/image.h"
#include "platform/qt/resources.h"
#include "platform/qt/scroll_view.h"
#include "platform/qt/text_element.h"
#include "platform/qt/text_field.h"

namespace platform::ui {

namespace {

struct Entry {
    Markup::Factory Factory;
    Markup::Applier Applier;
};

// Built on the first call, so a Register that runs during static initialization already finds the
// built-in types and can replace them.
QHash<QString, Entry>& Registry() {
    static QHash<QString, Entry> registry = [] {
        QHash<QString, Entry> r;
        r.insert("Element", {[] { return new Element(); }, {}});
        r.insert("VisualElement", {[] { return new Element(); }, {}});
        // The cast is unchecked: an applier must be paired with a factory that makes the type it
        // casts to.
        auto textApplier = [](Element& e, const MarkupAttributes& a) {
            if (auto t = a.String("text")) static_cast<TextElement&>(e).SetText(*t);
        };
        r.insert("Label", {[] { return new Label(); }, textApplier});
        r.insert("Button", {[] { return new Button(); }, textApplier});
        r.insert("Image", {[] { return new Image(); },
                           [](Element& e, const MarkupAttributes& a) {
                               if (auto p = a.String("src")) static_cast<Image&>(e).SetTexture(Resources::LoadTexture(*p));
                           }});
        r.insert("ScrollView", {[] { return new ScrollView(); }, {}});
        r.insert("TextField", {[] { return new TextField(); },
                               [](Element& e, const MarkupAttributes& a) {
                                   if (auto v = a.String("value")) static_cast<TextField&>(e).SetValueWithoutNotify(*v);
                               }});
        return r;
    }();
    return registry;
}

}  // namespace

// An attribute that is present but empty gives an empty string, not nullopt.
std::optional<QString> MarkupAttributes::String(const QString& name) const {
    auto it = _values.find(name);
    if (it == _values.end()) return std::nullopt;
    return it.value();
}

// Missing and malformed values both give nullopt: " 12 " reads as 12, "12px" as nothing.
std::optional<int> MarkupAttributes::Int(const QString& name) const {
    auto v = String(name);
    if (!v) return std::nullopt;
    bool ok = false;
    int i = v->trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return i;
}

// A negative number such as "-1" does not convert and gives nullopt.
std::optional<unsigned> MarkupAttributes::UInt(const QString& name) const {
    auto v = String(name);
    if (!v) return std::nullopt;
    bool ok = false;
    unsigned i = v->trimmed().toUInt(&ok);
    if (!ok) return std::nullopt;
    return i;
}

// Parsed the same under every system locale: "1.5" is read, "1,5" gives nullopt.
std::optional<float> MarkupAttributes::Float(const QString& name) const {
    auto v = String(name);
    if (!v) return std::nullopt;
    bool ok = false;
    float f = v->trimmed().toFloat(&ok);
    if (!ok) return std::nullopt;
    return f;
}

// Other words, such as "yes", give nullopt rather than false, so the caller can apply its own
// default.
std::optional<bool> MarkupAttributes::Bool(const QString& name) const {
    auto v = String(name);
    if (!v) return std::nullopt;
    const QString t = v->trimmed().toLower();
    if (t == "true" || t == "1") return true;
    if (t == "false" || t == "0") return false;
    return std::nullopt;
}

// A name already registered is replaced. The applier may be empty; Parse tests it before the call.
void Markup::Register(const QString& typeName, Factory factory, Applier applier) {
    Registry().insert(typeName, {std::move(factory), std::move(applier)});
}

bool Markup::IsRegistered(const QString& typeName) { return Registry().contains(typeName); }

Libraries::AOResult<Element*> Markup::Parse(const QString& xml) {
    QXmlStreamReader reader(xml);
    // Added elements become Qt descendants of root, so an early return frees the partial tree with
    // it.
    auto root = std::make_unique<Element>();
    root->AddToClassList("template-container");
    // The stack holds the element each open tag built (null for a skipped one).
    std::vector<Element*> stack;
    bool seenDocumentElement = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            // The document element only stands for the container: its tag name and attributes are
            // not read.
            if (!seenDocumentElement) {
                seenDocumentElement = true;
                stack.push_back(root.get());
                continue;
            }
            Element* parent = stack.back();
            // This is the local name, so a declared namespace prefix plays no part in the lookup.
            const QString type = reader.name().toString();
            auto it = Registry().find(type);
            if (it == Registry().end() || parent == nullptr) {
                if (parent != nullptr) Libraries::Log::Warning("platform.qt.markup", "Unknown element type '" + type.toStdString() + "'");
                // The null keeps pushes and pops paired. For a Label inside an unknown Foo, Foo
                // logs and pushes null, then Label finds a null parent and pushes null silently;
                // their end tags pop both.
                stack.push_back(nullptr);
                continue;
            }
            MarkupAttributes attributes;
            for (const auto& attr : reader.attributes()) attributes.Set(attr.name().toString(), attr.value().toString());
            Element* e = it->Factory();
            // Runs before the name and classes are set and before the element has a parent, so an
            // applier can't rely on them.
            if (it->Applier) it->Applier(*e, attributes);
            if (auto name = attributes.String("name")) e->SetName(*name);
            if (auto classes = attributes.String("class")) {
                for (const auto& c : classes->split(' ', Qt::SkipEmptyParts)) e->AddToClassList(c);
            }
            if (auto path = attributes.String("binding-path")) e->SetBindingPath(*path);
            if (auto picking = attributes.String("picking-mode"); picking && picking->compare("ignore", Qt::CaseInsensitive) == 0) {
                e->SetPickingMode(PickingMode::Ignore);
            }
            parent->Add(e);
            stack.push_back(e);
        } else if (reader.isEndElement()) {
            if (!stack.empty()) stack.pop_back();
        }
    }
    // An error also ends the loop, so it has to be checked before the tree is handed out.
    if (reader.hasError()) {
        return Libraries::MakeFailure("Markup", "Markup error at line " + std::to_string(reader.lineNumber()) + ": " +
                                                    reader.errorString().toStdString(),
                                      Libraries::FailureType::Error);
    }
    if (!seenDocumentElement) return Libraries::MakeFailure("Markup", "Empty markup document", Libraries::FailureType::Error);
    return root.release();
}

Libraries::AOResult<Element*> Markup::Load(const QString& resourcePath) {
    auto text = Resources::LoadText(resourcePath);
    if (!text) {
        return Libraries::MakeFailure("Markup", "Markup resource '" + resourcePath.toStdString() + "' not found",
                                      Libraries::FailureType::Error);
    }
    return Parse(*text);
}

}  // namespace platform::ui
