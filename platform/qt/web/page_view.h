#pragma once
// An in-app view of one local HTML page. The view shows only the page it was given and reads only
// the files its policy names: no remote address, no other file, no navigation away, no new
// windows. Messages are taken only while the page shown is that page, and scripts run only then.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace platform::web {

struct PagePolicy {
    std::filesystem::path PageFile;
    // Further files the page may read (its pictures, a document it shows).
    std::vector<std::filesystem::path> Files;
};

class PageView {
public:
    virtual ~PageView() = default;

    virtual QWidget* Widget() = 0;
    // Loads policy.PageFile with the fragment (none when empty).
    virtual void Load(const PagePolicy& policy, const std::string& fragment) = 0;
    // Runs the script in the page; false (and nothing runs) while the page shown is not the own page.
    virtual bool RunScript(const std::string& script) = 0;
    // Whether the page shown now is the policy's page (any fragment).
    virtual bool ShowsOwnPage() const = 0;

    // After each load: true when the own page loaded.
    std::function<void(bool ok)> OnLoadFinished;
    // A text the own page posted through the bridge (window.hostBridge.post(text)).
    std::function<void(const std::string& text)> OnMessage;
    // A navigation, request, script call or message that was refused, with what it was.
    std::function<void(const std::string& what)> OnRefused;

protected:
    void Refused(const std::string& what) const;
};

// The page view over the system's web engine, under parent.
std::unique_ptr<PageView> CreateWebEnginePageView(QWidget* parent);

// Gives the heap the engine freed back to the system: the allocator keeps freed memory for reuse,
// and what a page and its renderer's host took stays resident otherwise.
void ReleaseFreedMemory();

}  // namespace platform::web
