#pragma once
// The markup element that binds its subtree to a published model:
//
//     <ReactiveBindingRoot model="Settings"> ... elements with binding-path ... </ReactiveBindingRoot>
//
// Attached to a panel, it looks the key up among the models published for that panel
// (ReactiveModelRegistry) and binds its subtree, or retries every 100 ms until the model is there;
// detached (or deleted), it undoes every binding it made and stops retrying.
#include <QString>
#include <vector>

#include "platform/core/reactive.h"
#include "platform/qt/element.h"
#include "platform/qt/element_scheduler.h"
#include "ui/kit/reactive_binder.h"

class ReactiveBindingRoot : public platform::ui::Element {
public:
    static constexpr int RETRY_INTERVAL_MS = 100;

    ReactiveBindingRoot();
    ~ReactiveBindingRoot() override;

    const QString& ModelKey() const { return _modelKey; }
    void SetModelKey(const QString& key) { _modelKey = key; }

    void TryBind();
    void Unbind();
    bool IsBound() const { return static_cast<bool>(_model); }

    static void RegisterMarkup();

protected:
    void OnPanelChanged() override;

private:
    QString _modelKey;
    BindingModel _model;
    std::vector<platform::Unsubscribe> _unbinders;
    platform::ui::ScheduledItemPtr _bindSchedule;
};
