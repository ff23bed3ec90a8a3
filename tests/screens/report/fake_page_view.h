#pragma once
// A page view without an engine: the test plays the page (load completions, posted texts) and
// reads what the host asked of it.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/web/page_view.h"

namespace report_test {

class FakePageView : public platform::web::PageView {
public:
    explicit FakePageView(QWidget* parent) : _widget(new QWidget(parent)) {}
    ~FakePageView() override { delete _widget; }

    QWidget* Widget() override { return _widget; }
    void Load(const platform::web::PagePolicy& policy, const std::string& fragment) override {
        Policy = policy;
        Fragment = fragment;
        ++Loads;
    }
    bool RunScript(const std::string& script) override {
        if (!OwnPage) return false;
        Scripts.push_back(script);
        return true;
    }
    bool ShowsOwnPage() const override { return OwnPage; }

    void FinishLoad(bool ok) {
        if (OnLoadFinished) OnLoadFinished(ok && OwnPage);
    }
    void PagePosts(const std::string& text) {
        if (OnMessage) OnMessage(text);
    }

    platform::web::PagePolicy Policy;
    std::string Fragment;
    int Loads = 0;
    bool OwnPage = true;
    std::vector<std::string> Scripts;

private:
    QWidget* _widget;
};

}  // namespace report_test
