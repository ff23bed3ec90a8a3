/*
 * Shows the agreement in a scroller and keeps accept locked until the end of the text is in view.
 * Scroll bar signals and layout callbacks lead to CheckEndReached, which compares the text with
 * the view, enables the button and drops those listeners. Accepting goes through the model, turns
 * the overlay transparent and starts a task that deletes it after a delay.
 */
#include "screens/home/user_agreement.h"

#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "alignment/models/agreement_model.h"
#include "core/l10n/i18n.h"
#include "platform/core/awaitables.h"
#include "platform/qt/ui_events.h"

using platform::ui::Element;
using platform::ui::Label;

namespace {
QString Tr(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

UserAgreement::UserAgreement() : CustomElement(FlatButton::StyleResource) {
    const auto& home = Internationalization::I18n::Current().home;
    AddStyleSheet(QString(StyleResource));
    AddToClassList(StyleContainer);
    _content = new Element();
    _content->AddToClassList(StyleContent);

    // The label is given markup, so the translation is escaped to keep a "<" in it from being read
    // as a tag.
    auto* title = new Label("<b>" + Tr(home.UserAgreement).toHtmlEscaped() + "</b>");
    title->AddToClassList(StyleTitle);
    _content->Add(title);

    _scrollText = new platform::ui::ScrollView(platform::ui::ScrollViewMode::Vertical);
    _scrollText->AddToClassList(StyleScrollText);
    auto* header = new Element();
    header->AddToClassList("user-agreement__header");
    auto* thanks = new Label(Tr(home.Thanks));
    thanks->AddToClassList("user-agreement__thanks");
    header->Add(thanks);
    // Without a model the date and the text stay empty, but the overlay is still built.
    auto* model = AgreementModel::Instance();
    // The version text starts with a marker of three characters that is not shown.
    const QString lastUpdated = model ? Tr(model->LoadUserAgreementLastUpdated()).mid(3).trimmed() : QString();
    _lastUpdated = new Label(Tr(home.LastUpdated).toHtmlEscaped() + " <font color=\"#FFFFFF\">" +
                             lastUpdated.toHtmlEscaped() + "</font>");
    _lastUpdated->AddToClassList("user-agreement__last-updated");
    header->Add(_lastUpdated);
    _scrollText->Add(header);
    _text = new Label(model ? Tr(model->LoadUserAgreement()) : QString());
    _text->SetEnableRichText(false);
    _text->AddToClassList("user-agreement__text");
    _scrollText->Add(_text);
    _content->Add(_scrollText);

    auto* fade = new Element();
    fade->AddToClassList(StyleFade);
    // The fade must not catch the mouse, or it would keep input from the text it covers.
    fade->SetPickingMode(platform::ui::PickingMode::Ignore);
    _content->Add(fade);
    _acceptButton = new FlatButton(new Label(Tr(home.AcceptUserAgreement)), [this] { AcceptUserAgreement(); }, false,
                                   FlatButton::Color::Green, "user-agreement__accept");
    _content->Add(_acceptButton);
    Add(_content);

    // A text that fits never moves the scroller: the range check enables accept for it too.
    auto* bar = _scrollText->Area()->verticalScrollBar();
    // No context object is passed, so Qt ties these lambdas to the scroll bar's lifetime alone.
    // The handles let StopListening cut them before this object is gone.
    _scrollListeners.push_back(QObject::connect(bar, &QScrollBar::valueChanged, [this] { CheckEndReached(); }));
    _scrollListeners.push_back(QObject::connect(bar, &QScrollBar::rangeChanged, [this] { CheckEndReached(); }));
    for (auto* element : {static_cast<Element*>(_scrollText), static_cast<Element*>(_text)}) {
        _layoutListeners.push_back(element->RegisterCallback<platform::ui::GeometryChangedEvent>(
            [this](platform::ui::GeometryChangedEvent&) { CheckEndReached(); }));
    }
}

UserAgreement::~UserAgreement() { StopListening(); }

void UserAgreement::StopListening() {
    for (auto& c : _scrollListeners) QObject::disconnect(c);
    _scrollListeners.clear();
    // Moved out before running, so an undo that led back here would find the member empty and
    // nothing would be undone twice.
    auto layout = std::move(_layoutListeners);
    _layoutListeners.clear();
    for (auto& undo : layout) {
        if (undo) undo();
    }
}

void UserAgreement::CheckEndReached() {
    // Our own layout tells how far the text reaches; the scroll bar's range may lag behind it.
    const float viewHeight = static_cast<float>(_scrollText->LayoutRect().height());
    const float textHeight = static_cast<float>(_scrollText->ContentContainer()->LayoutRect().height());
    // Before the first layout the heights are zero; endOffset would then be 0 and accept would
    // open on an unread text.
    if (viewHeight <= 0 || textHeight <= 0 || _text->LayoutRect().height() <= 0) return;
    const float endOffset = std::max(0.0f, textHeight - viewHeight);
    const int value = _scrollText->Area()->verticalScrollBar()->value();
    // With a text of 2000 and a view of 600 the end is at 1400, so accept opens from 1350. A text
    // that fits has its end at 0 and passes at once.
    if (static_cast<float>(value) < endOffset - END_MARGIN_PX) return;
    _acceptButton->SetEnabled(true);
    StopListening();
}

void UserAgreement::AcceptUserAgreement() {
    // The overlay lives on through the delay, so a second press must not store the acceptance or
    // start the removal again.
    if (_accepted) return;
    _accepted = true;
    if (auto* model = AgreementModel::Instance()) model->AcceptUserAgreement();
    _content->Style().Clear(platform::ui::StyleProp::Scale);
    Style().SetOpacity(0);
    platform::Forget(RemoveLater(), "agreement removal");
}

platform::Task<void> UserAgreement::RemoveLater() {
    // The overlay may be destroyed during the delay; the QPointer then turns null and the task
    // ends without touching it.
    QPointer<UserAgreement> self(this);
    co_await platform::Delay(REMOVE_DELAY_MS);
    if (!self) co_return;
    RemoveFromHierarchy();
    delete self.data();
}
