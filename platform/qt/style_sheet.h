#pragma once
// Style sheets of the element layer.
//
// Our sheets are written in a CSS-like dialect: `.block__element--modifier` selects by class,
// `#name` by element name, and besides the properties that Qt's QSS paints (colours, borders,
// radii, fonts) they declare layout (width, height, margins, padding, flex direction and
// alignment, position), transforms (translate, rotate, scale), opacity, background images and
// transitions. Translate() turns such a sheet into plain QSS: class selectors become
// `[class~="x"]` (the class list is a dynamic property), `:active`/`:pressed` and
// `:disabled`/`:enabled` become the pressed and disabled properties, and our own properties become `qproperty-ao…` declarations that the element layer
// reads back after each re-polish, so Qt's selector engine does the cascade for them too.
// A rule whose subject is a Qt widget type (`.text-field QLineEdit`) is passed on unchanged.
// Custom properties (`--sine-graph-axis-color: #4D4D4D`) reach the element as a whole: the
// custom properties of the rule that wins replace those of the rules it overrides.
#include <QString>
#include <memory>

namespace platform::ui {

class StyleSheet {
public:
    // Translates the text; a sheet with a syntax error still yields the rules before it.
    static std::shared_ptr<const StyleSheet> FromText(const QString& text, QString name = {});
    // Loads a sheet from the resources by name ("ModalConfirm", "styles/NumPadStyle"); null if missing.
    static std::shared_ptr<const StyleSheet> Load(const QString& name);

    const QString& Name() const { return _name; }
    const QString& Source() const { return _source; }
    const QString& Qss() const { return _qss; }

    // Exposed for tests.
    static QString Translate(const QString& text);
    // "border-top-left-radius" -> "aoBorderTopLeftRadius".
    static QByteArray QtPropertyName(const QString& styleName);

private:
    QString _name;
    QString _source;
    QString _qss;
};

using StyleSheetPtr = std::shared_ptr<const StyleSheet>;

}  // namespace platform::ui
