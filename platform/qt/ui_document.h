#pragma once
// A UI document as a scene component: it owns a panel (the root of its element tree), shows it
// on the current UI surface while the component is enabled, and deletes it with the component.
#include <QPointer>
#include <QString>

#include "platform/qt/panel.h"
#include "platform/qt/scene.h"

namespace platform::ui {

// Where panels are shown: the app's window; documents stack by sort order.
class UiSurface {
public:
    virtual ~UiSurface() = default;
    virtual void AttachPanel(Panel* panel, int sortOrder) = 0;
    virtual void DetachPanel(Panel* panel) = 0;

    static UiSurface* Current();
    static UiSurface* SetCurrent(UiSurface* surface);
};

class UIDocument : public scene::Component {
public:
    // markupPath: an optional markup resource whose elements fill the panel.
    explicit UIDocument(int sortOrder = 0, QString markupPath = {});
    ~UIDocument() override;

    Panel* RootVisualElement() const { return _panel; }
    int SortOrder() const { return _sortOrder; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    QPointer<Panel> _panel;
    int _sortOrder;
    bool _attached = false;
};

}  // namespace platform::ui
