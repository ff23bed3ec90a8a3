/*
 * Builds the text row and the four key rows of a numeric keypad and wires the keys to the caller's
 * handlers. AddKeyRows makes each key through CaptionKey or ImageKey, attaches its click through
 * OnClick, and then adds the rows to the pad. Digit and point keys share one handler that receives
 * the pressed key's caption, while the others call a handler without arguments. No text is edited
 * here: AddTextRow hands its labels back so that the caller can change them.
 */
#include "ui/kit/keypad_layout.h"

#include "platform/qt/element.h"
#include "platform/qt/ui_events.h"

using platform::ui::Element;
using platform::ui::Label;

std::pair<Label*, Label*> KeypadLayout::AddTextRow(Element* pad, const QString& text, const QString& units) {
    auto* row = new Element();
    // SetTextError finds the row by this name, so the two must change together.
    row->SetName("TextField");
    row->AddToClassList("numpad-text-field");
    auto* input = new Label(text);
    input->SetName("Text");
    input->AddToClassList("numpad-text");
    auto* unitsLabel = new Label(units);
    unitsLabel->SetName("Units");
    unitsLabel->AddToClassList("numpad-text");
    unitsLabel->AddToClassList("numpad-units");
    row->HierarchyAdd(input);
    row->HierarchyAdd(unitsLabel);
    pad->HierarchyAdd(row);
    return {input, unitsLabel};
}

void KeypadLayout::SetTextError(Element* pad, bool error) {
    if (!pad) return;
    if (auto* row = pad->Q("TextField")) row->EnableInClassList(StyleTextError, error);
}

// An image key has no label, so it yields an empty string, as does a null element.
QString KeypadLayout::KeyCaption(Element* clicked) {
    if (!clicked) return {};
    if (auto* label = clicked->Q<Label>()) return label->Text();
    return {};
}

namespace {

Element* MakeKey(bool plain, const QString& name, const QStringList& classes) {
    Element* key = plain ? new Element() : new platform::ui::Button();
    key->SetName(name);
    key->AddToClassList("numpad-button");
    for (const auto& c : classes) key->AddToClassList(c);
    return key;
}

void OnClick(Element* key, std::function<void(Element*)> action) {
    // An empty std::function would throw when called, so no callback is registered for it.
    if (!action) return;
    key->RegisterCallback<platform::ui::ClickEvent>([action](platform::ui::ClickEvent& ev) { action(ev.Target); });
}

Element* CaptionKey(bool plain, const QString& name, const QStringList& classes, const QString& caption,
                    const QStringList& captionClasses) {
    auto* key = MakeKey(plain, name, classes);
    auto* label = new Label(caption);
    for (const auto& c : captionClasses) label->AddToClassList(c);
    // The label lets clicks through, so the key itself is the click target and KeyCaption finds
    // the label below it.
    label->SetPickingMode(platform::ui::PickingMode::Ignore);
    key->HierarchyAdd(label);
    return key;
}

Element* ImageKey(bool plain, const QString& name, const QStringList& classes, const QString& imageName,
                  const QString& imageClass) {
    auto* key = MakeKey(plain, name, classes);
    auto* image = new Element();
    image->SetName(imageName);
    image->AddToClassList(imageClass);
    image->SetPickingMode(platform::ui::PickingMode::Ignore);
    key->HierarchyAdd(image);
    return key;
}

}  // namespace

void KeypadLayout::AddKeyRows(Element* pad, const KeypadHandlers& handlers, bool plainKeys) {
    std::function<void(Element*)> input;
    // Pressing 7, for example, reaches handlers.Input as "7". The handler is copied because the
    // keys outlive the handlers reference; input stays empty when there is none, and OnClick then
    // skips it.
    if (handlers.Input) input = [f = handlers.Input](Element* clicked) { f(KeyCaption(clicked)); };
    auto plainAction = [](const std::function<void()>& f) -> std::function<void(Element*)> {
        if (!f) return {};
        return [f](Element*) { f(); };
    };
    // The digit gives both the name and the caption: 7 makes the key Num7 with the text 7.
    auto digit = [&](int d) {
        auto* key = CaptionKey(plainKeys, QString("Num%1").arg(d), {}, QString::number(d), {"numpad-number"});
        OnClick(key, input);
        return key;
    };
    auto* cancel = CaptionKey(plainKeys, "Cancel", {"numpad-cancel", "numpad-action"}, "C", {"numpad-number", "numpad-cancel"});
    OnClick(cancel, plainAction(handlers.Cancel));
    auto* sign = CaptionKey(plainKeys, "Sign", {"numpad-sign", "numpad-action"}, "+/-", {"numpad-number", "numpad-sign"});
    OnClick(sign, plainAction(handlers.Sign));
    auto* point = CaptionKey(plainKeys, "Point", {"numpad-action"}, ".", {"numpad-number", "numpad-point"});
    OnClick(point, input);
    auto* backspace = ImageKey(plainKeys, "Backspace", {"numpad-backspace"}, "BackspaceImage", "numpad-backspace-image");
    OnClick(backspace, plainAction(handlers.Backspace));
    auto* confirm = ImageKey(plainKeys, "Confirm", {"numpad-confirm"}, "ConfirmImage", "numpad-confirm-image");
    OnClick(confirm, plainAction(handlers.Confirm));

    // The order here is the order in the pad, since the keys get their parent only in the loop
    // below.
    const std::vector<std::vector<Element*>> rows = {{digit(1), digit(2), digit(3), cancel},
                                                     {digit(4), digit(5), digit(6), sign},
                                                     {digit(7), digit(8), digit(9), point},
                                                     {backspace, digit(0), confirm}};
    for (size_t r = 0; r < rows.size(); ++r) {
        auto* row = new Element();
        row->SetName(QString("Row%1").arg(r + 1));
        row->AddToClassList("numpad-row");
        for (auto* key : rows[r]) row->HierarchyAdd(key);
        pad->HierarchyAdd(row);
    }
}
