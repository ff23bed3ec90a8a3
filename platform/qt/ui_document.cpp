/*
 * Ties a panel's lifetime and visibility to a scene component. The constructor builds the panel
 * and optionally fills it from markup; enabling and disabling attach it to the current surface or,
 * without one, show and hide it as a window. The surface is a shared static pointer that is not
 * owned here and is looked up on each use.
 */
#include "platform/qt/ui_document.h"

#include "core/log.h"
#include "platform/qt/markup.h"

namespace platform::ui {

namespace {
UiSurface*& CurrentSurface() {
    static UiSurface* surface = nullptr;
    return surface;
}
}  // namespace

UiSurface* UiSurface::Current() { return CurrentSurface(); }

// Returns the previous surface so the caller can restore it.
UiSurface* UiSurface::SetCurrent(UiSurface* surface) {
    auto* previous = CurrentSurface();
    CurrentSurface() = surface;
    return previous;
}

UIDocument::UIDocument(int sortOrder, QString markupPath) : _panel(new Panel()), _sortOrder(sortOrder) {
    _panel->SetName("ui-document-root");
    if (!markupPath.isEmpty()) {
        auto result = Markup::Load(markupPath);
        Element* root = nullptr;
        Libraries::FailurePtr error;
        if (result.TryPick(root, error)) {
            root->Style().SetFlexGrow(1);
            _panel->Add(root);
        } else {
            // A failed load is only logged, and the document keeps an empty panel.
            Libraries::Log::Error("platform.qt.ui", error->ToString());
        }
    }
}

UIDocument::~UIDocument() {
    // The QPointer is null if the panel was already deleted elsewhere. Otherwise the surface lets
    // go of it before it is deleted.
    if (_panel) {
        if (_attached) {
            if (auto* surface = UiSurface::Current()) surface->DetachPanel(_panel);
        }
        delete _panel.data();
    }
}

void UIDocument::OnEnable() {
    if (!_panel || _attached) return;
    _attached = true;
    if (auto* surface = UiSurface::Current()) {
        surface->AttachPanel(_panel, _sortOrder);
    } else {
        // No window (tests): the panel is its own off-screen top-level widget.
        _panel->resize(1280, 800);
        _panel->show();
    }
}

void UIDocument::OnDisable() {
    if (!_panel || !_attached) return;
    _attached = false;
    if (auto* surface = UiSurface::Current()) {
        surface->DetachPanel(_panel);
    } else {
        _panel->hide();
    }
}

}  // namespace platform::ui
