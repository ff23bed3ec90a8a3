#pragma once
// The report page host: gathers the job into the report data, opens the report page with it,
// supplies the side bars' Report buttons and renders the pictures the page shows.
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "alignment/report/report_data.h"
#include "platform/qt/owned_element.h"
#include "screens/report/report_images.h"
#include "screens/report/web_view.h"
#include "ui/kit/action_button.h"

class WebApp : public Libraries::WebView {
public:
    static constexpr const char* NAME = "webapp";
    static constexpr const char* MANUAL_PAGE = "webapp-manual.html";

    explicit WebApp(Platform platform);
    ~WebApp() override;

    // The host created last; none after it is gone.
    static WebApp* Instance();

    std::string WebApplicationName() const override { return NAME; }

    // Builds the data now and opens the page with it (ignored by the host while a page is shown).
    void ShowReport();
    std::string GetReportDataJSON() const { return Report::ReportData::GetReportDataJSON(_sceneInputs); }

    // One shared button for the screens that show it; a new one of the same look on every call.
    ActionButton* GetReportButton();
    ActionButton* CreateReportButton(std::function<void()> onClick = {});

    void SetSceneInputs(const Report::SceneInputs& inputs) { _sceneInputs = inputs; }
    Report::ReportImages& Images() { return _images; }
    platform::Task<void> CreateSetupImage() { return _images.CreateSetupImage(); }
    platform::Task<void> CreateResultImage() { return _images.CreateResultImage(); }

protected:
    std::vector<std::filesystem::path> PageFiles(const std::string& pageFile, const std::string& fragment) const override;

private:
    Report::SceneInputs _sceneInputs;
    Report::ReportImages _images;
    // The shared button is the host's: the side bars only show it.
    platform::ui::OwnedElement<ActionButton> _reportButton;
};
