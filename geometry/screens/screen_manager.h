/*
 * Initialize, run from Awake by default, finds the content element and the side bar in the
 * document and registers the Screen components of the child objects. SetActive then calls
 * OnScreenExit on the old screen and OnScreenEnter on the new one, and both leave the slow part to
 * delayed tasks. Such a task can outlive the object it works on, so after its wait it checks a
 * shared _alive flag or a QPointer. UI elements move in and out of the content, so who deletes
 * them depends on whether they are attached at the time.
 */
#pragma once
// A screen state machine for a scene whose screens are told apart by an enumeration. One screen
// is active at a time; a switch hides the old screen's UI, shows the new one's, swaps the side-bar
// buttons and lets the flowing panels (shown on a set of screens) follow. A lock of a fixed length
// drops further requests while the fades run.
#include <QPointer>
#include <QString>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "geometry/screens/screen_side_bar.h"
#include "platform/core/awaitables.h"
#include "platform/core/log.h"
#include "platform/qt/element.h"
#include "platform/qt/owned_element.h"
#include "platform/qt/scene.h"
#include "platform/qt/style_sheet.h"
#include "platform/qt/ui_document.h"
#include "ui/kit/action_button.h"

namespace Libraries {

namespace screen_manager_detail {
constexpr const char* LOG_CATEGORY = "geometry.screens";
constexpr const char* VISIBLE = "visible";
constexpr const char* SCREEN_CONTENT = "screen-content";
// Loaded once per name; a missing sheet is logged by the loader and leaves the element unstyled.
platform::ui::StyleSheetPtr LoadSheet(const QString& name);
}  // namespace screen_manager_detail

template <class T>
class ScreenManager : public platform::scene::Component {
public:
    // A panel joins the content without the visible class and gets it after this delay, so the
    // change of style happens on an element already in the tree.
    static constexpr int FLOWING_SHOW_DELAY_MS = 50;
    static constexpr int FLOWING_REMOVE_DELAY_MS = 500;
    // Shorter than the default lock of 1000 ms, so a left screen's UI is normally gone before the
    // next switch is accepted. With a shorter lock a screen can be entered again before the
    // removal is due, which RemoveLater checks.
    static constexpr int SCREEN_REMOVE_DELAY_MS = 600;

    class ScreenUI : public platform::ui::Element {
    public:
        // styleName: the concrete class's name, which is also its sheet's.
        explicit ScreenUI(const QString& styleName) {
            if (auto sheet = screen_manager_detail::LoadSheet(styleName)) AddStyleSheet(sheet);
            AddToClassList(screen_manager_detail::SCREEN_CONTENT);
            // The element covers the whole content area, so it must not take pointer input meant
            // for what lies beneath.
            SetPickingMode(platform::ui::PickingMode::Ignore);
            Style().SetPosition(platform::ui::Position::Absolute);
            Style().SetLeft(platform::ui::Length::Px(0));
            Style().SetTop(platform::ui::Length::Px(0));
            Style().SetWidth(platform::ui::Length::Percent(100));
            Style().SetHeight(platform::ui::Length::Percent(100));
        }
        // Only the class changes here; adding to the tree and removing from it are done by
        // OnScreenEnter and RemoveLater.
        virtual void Show() { AddToClassList(screen_manager_detail::VISIBLE); }
        virtual void Hide() { RemoveFromClassList(screen_manager_detail::VISIBLE); }
    };

    class FlowingScreenUI : public platform::ui::Element {
    public:
        virtual void Show() {
            // A panel that belongs to both the old and the new screen is shown again on the
            // switch; the flag makes that a no-op.
            if (_isActive) return;
            _isActive = true;
            AddToClassList(screen_manager_detail::VISIBLE);
        }
        virtual void Hide() {
            if (!_isActive) return;
            _isActive = false;
            RemoveFromClassList(screen_manager_detail::VISIBLE);
        }
        virtual void Dispose() {}
        bool IsActive() const { return _isActive; }
        const std::set<T>& FlowingScreens() const { return _flowingScreens; }

    protected:
        bool _isActive = false;
        // To be filled by the derived panel. While the set is empty, each completed switch hides
        // the panel.
        std::set<T> _flowingScreens;
    };

    class Screen : public platform::scene::Component {
    public:
        explicit Screen(T screenType) : _screenType(screenType) {}
        ~Screen() override {
            *_alive = false;
            // A UI inside the panel goes with the panel; one taken out is ours.
            _screenUI.ResetUnlessAttached();
            for (auto& b : _ownedButtons) b.ResetUnlessAttached();
        }

        T ScreenType() const { return _screenType; }
        ScreenUI* GetScreenUI() const { return _screenUI; }
        const std::vector<ActionButton*>& SidebarButtons() const { return _sidebarButtons; }
        ScreenManager* Manager() const { return _screenManager; }

        virtual void Initialize() {}
        virtual void OnScreenEnter() {
            // The object may be inactive, either from an earlier exit or because the manager
            // disabled the screens after initialisation.
            Object().SetActive(true);
            if (!_screenManager) return;
            // Done before the UI check, so a screen without a UI still gets its buttons.
            if (auto* bar = _screenManager->SideBar()) bar->ChangeMenu(_sidebarButtons);
            if (!_screenUI) {
                platform::Log::Info(screen_manager_detail::LOG_CATEGORY, "ScreenUI is not set for " + Object().Name());
                return;
            }
            if (auto* content = _screenManager->ScreenContentUI()) content->Add(_screenUI);
            // The visible class follows one frame after the UI is added, which gives the style a
            // hidden state to start from.
            platform::Forget(ShowNextFrame(_screenUI.Get()), "screen UI show");
        }
        virtual void OnScreenExit() {
            ++_exitCount;
            // Without a UI there is no fade to wait for, so the object is switched off at once.
            if (!_screenUI) {
                Object().SetActive(false);
                return;
            }
            _screenUI->Hide();
            platform::Forget(RemoveLater(), "screen UI removal");
        }

    protected:
        friend class ScreenManager;
        platform::ui::OwnedElement<ScreenUI> _screenUI;
        std::vector<ActionButton*> _sidebarButtons;
        ScreenManager* _screenManager = nullptr;
        std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    private:
        // Filled by ScreenManager::Initialize from _sidebarButtons. The side bar only borrows the
        // buttons, so those not attached when the screen is destroyed are deleted through this
        // list.
        std::vector<platform::ui::OwnedElement<ActionButton>> _ownedButtons;
        static platform::Task<void> ShowNextFrame(QPointer<ScreenUI> ui) {
            co_await platform::NextFrame();
            if (ui) ui->Show();
        }
        platform::Task<void> RemoveLater() {
            auto alive = _alive;
            // Remembers which exit started this task. If the screen is left at 0 ms, entered again
            // and left at 400 ms, the first task wakes at 600 ms with 1 against a count of 2 and
            // leaves the object active; the second switches it off at 1000 ms.
            const int exit = _exitCount;
            co_await platform::Delay(SCREEN_REMOVE_DELAY_MS);
            if (!*alive) co_return;
            // Entered again meanwhile: the UI is back in use.
            const bool reentered = _screenManager && _screenManager->Active() == this;
            if (!reentered && _screenUI && _screenUI->Parent()) _screenUI->RemoveFromHierarchy();
            if (!reentered && exit == _exitCount) Object().SetActive(false);
        }
        T _screenType;
        int _exitCount = 0;
    };

    explicit ScreenManager(platform::ui::UIDocument* uiDocument, bool autoInitialize = true,
                           float transitionDurationSeconds = 1.0f)
        : _uiDocument(uiDocument), _autoInitialize(autoInitialize), _transitionDuration(transitionDurationSeconds) {}
    ~ScreenManager() override { *_alive = false; }

    // Both flags are read only in Initialize, so they must be set before Awake runs it.
    bool _firstScreenEnterOnStart = false;
    bool _disableScreensAfterInit = false;

    void Initialize() {
        // Without a document the manager still switches screens; content and side bar stay null,
        // and their users check for that.
        if (auto* root = _uiDocument ? _uiDocument->RootVisualElement() : nullptr) {
            _screenContentUI = root->Q<platform::ui::Element>(screen_manager_detail::SCREEN_CONTENT);
            for (auto* e : root->QueryAll<platform::ui::Element>()) {
                if (auto* bar = dynamic_cast<IScreenSideBar*>(e)) {
                    _sideBar = bar;
                    break;
                }
            }
        }
        Screen* first = nullptr;
        for (auto* child : Object().Children()) {
            auto* screen = child->GetComponent<Screen>();
            if (!screen) continue;
            // Each type may be registered once; a second screen of the same type would make
            // lookups ambiguous, so it stops the initialisation.
            if (_screens.count(screen->ScreenType())) {
                throw std::logic_error("An item with the same key has already been added: screen type " +
                                       std::to_string(static_cast<int>(screen->ScreenType())));
            }
            _screens[screen->ScreenType()] = screen;
            screen->Initialize();
            for (auto* b : screen->_sidebarButtons) screen->_ownedButtons.emplace_back(b);
            // Set after the screen's own Initialize, during which Manager() is still null. Button
            // callbacks therefore have to ask for the manager when pressed, not when they are
            // built.
            screen->_screenManager = this;
            if (_disableScreensAfterInit) child->SetActive(false);
            if (!first) first = screen;
        }
        // A screen preset with SetFirstScreen wins; otherwise the first child with a Screen is
        // taken, so the order of the children matters. The choice also becomes the target of
        // ResetToDefaultScreen.
        if (!_activeScreen) _activeScreen = first;
        _defaultScreen = _activeScreen;
        // With the flag off the first screen counts as active, but its OnScreenEnter isn't run
        // here. This comes after the disabling loop, because entering activates the object again.
        if (_firstScreenEnterOnStart && _activeScreen) _activeScreen->OnScreenEnter();
        _flowingScreenUIs = FlowingScreenUIs();
    }

    void SetActive(T screenType) {
        // A request during the lock is dropped, not queued. As the lock is taken before the exit
        // and enter calls, a SetActive made from inside them is dropped too.
        if (_isTransitioning) return;
        _isTransitioning = true;
        if (_activeScreen && _activeScreen->ScreenType() == screenType) {
            // Nothing changes, so the lock is given back at once and the next request need not
            // wait.
            _isTransitioning = false;
            return;
        }
        auto found = _screens.find(screenType);
        if (found != _screens.end()) {
            if (_activeScreen) _activeScreen->OnScreenExit();
            // Set between the two calls: the old screen still sees itself as active in
            // OnScreenExit, and the new one already does in OnScreenEnter.
            // DimensionsScreen::ActivateField relies on this to avoid asking for a second switch.
            _activeScreen = found->second;
            _activeScreen->OnScreenEnter();
        } else {
            WarnNotFound(screenType);
        }
        OnChangeScreenType(screenType);
        for (auto& flowing : _flowingScreenUIs) {
            if (!flowing) continue;
            if (flowing->FlowingScreens().count(screenType)) {
                if (_screenContentUI) _screenContentUI->Add(flowing);
                platform::Forget(ShowFlowing(flowing), "flowing UI show");
            } else {
                flowing->Hide();
                platform::Forget(RemoveFlowing(flowing), "flowing UI removal");
            }
        }
        platform::Forget(ReleaseLock(), "screen transition");
    }
    void SetActive(Screen* screen) {
        if (screen) SetActive(screen->ScreenType());
    }
    // With no screens the default is null, which the pointer overload ignores.
    void ResetToDefaultScreen() { SetActive(_defaultScreen); }
    bool IsActive(T screenType) const { return _activeScreen && _activeScreen->ScreenType() == screenType; }
    bool IsTransitioning() const { return _isTransitioning; }

    template <class TScreen>
    TScreen* GetScreen(T screenType) const {
        auto found = _screens.find(screenType);
        if (found == _screens.end()) {
            WarnNotFound(screenType);
            return nullptr;
        }
        // A registered screen of another class gives null, just as a missing one does; the two
        // warnings tell the cases apart.
        auto* typed = dynamic_cast<TScreen*>(found->second);
        if (!typed) {
            platform::Log::Warning(screen_manager_detail::LOG_CATEGORY,
                                   "Screen with type " + TypeName(screenType) + " is not of type " + typeid(TScreen).name() + ".");
        }
        return typed;
    }
    // Whether a screen of that type is registered (no warning).
    bool HasScreen(T screenType) const { return _screens.count(screenType) != 0; }

    Screen* Active() const { return _activeScreen; }
    // With no active screen this is the enumeration's zero value, which for Geometry::ScreenType
    // is Setup. Test Active() where the difference matters.
    T ActiveType() const { return _activeScreen ? _activeScreen->ScreenType() : T{}; }
    platform::ui::Element* ScreenContentUI() const { return _screenContentUI; }
    IScreenSideBar* SideBar() const { return _sideBar; }
    platform::ui::UIDocument* UiDocument() const { return _uiDocument; }
    const std::vector<QPointer<FlowingScreenUI>>& FlowingUIs() const { return _flowingScreenUIs; }

    // Sets the first screen before Initialize (the scene's preset).
    void SetFirstScreen(Screen* screen) { _activeScreen = screen; }

protected:
    void Awake() override {
        if (_autoInitialize) Initialize();
    }
    void OnDestroy() override {
        // The active screen gets its exit call here too, so whatever it undoes on leaving is also
        // undone when the scene closes.
        if (_activeScreen) _activeScreen->OnScreenExit();
        _activeScreen = nullptr;
        for (auto& flowing : _flowingScreenUIs) {
            if (!flowing) continue;
            flowing->Dispose();
            // One that is not in the content is ours to delete.
            if (!flowing->parent()) delete flowing.data();
        }
        _flowingScreenUIs.clear();
    }

    virtual std::vector<QPointer<FlowingScreenUI>> FlowingScreenUIs() { return {}; }
    virtual void OnChangeScreenType(T newScreenType) {}
    // The enumeration member's name for the warnings.
    virtual std::string TypeName(T type) const { return std::to_string(static_cast<int>(type)); }

private:
    void WarnNotFound(T type) const {
        platform::Log::Warning(screen_manager_detail::LOG_CATEGORY, "Screen with type " + TypeName(type) + " not found.");
    }
    static platform::Task<void> ShowFlowing(QPointer<FlowingScreenUI> flowing) {
        co_await platform::Delay(FLOWING_SHOW_DELAY_MS);
        if (flowing) flowing->Show();
    }
    platform::Task<void> RemoveFlowing(QPointer<FlowingScreenUI> flowing) {
        auto alive = _alive;
        co_await platform::Delay(FLOWING_REMOVE_DELAY_MS);
        // The panel may have been shown again during the wait; it is then in use and stays in the
        // content.
        if (!*alive || !flowing || flowing->IsActive()) co_return;
        if (_screenContentUI && flowing->Parent() == _screenContentUI) flowing->RemoveFromHierarchy();
    }
    platform::Task<void> ReleaseLock() {
        auto alive = _alive;
        // Seconds become whole milliseconds, and adding 0.5 before the cut rounds to the nearest:
        // 1.0 s gives 1000.5, so 1000 ms.
        co_await platform::Delay(static_cast<int64_t>(_transitionDuration * 1000.0f + 0.5f));
        if (*alive) _isTransitioning = false;
    }

    platform::ui::UIDocument* _uiDocument;
    bool _autoInitialize;
    float _transitionDuration;
    Screen* _activeScreen = nullptr;
    Screen* _defaultScreen = nullptr;
    std::map<T, Screen*> _screens;
    // Becomes null by itself when the element is deleted with its document, so the checks before
    // each use cover that case.
    QPointer<platform::ui::Element> _screenContentUI;
    IScreenSideBar* _sideBar = nullptr;
    std::vector<QPointer<FlowingScreenUI>> _flowingScreenUIs;
    bool _isTransitioning = false;
    // Delayed tasks hold a copy, so the flag can still be read after the manager is gone.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace Libraries
