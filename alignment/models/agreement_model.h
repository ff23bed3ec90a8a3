#pragma once
// Whether the user has accepted the user agreement, and which version of it (the agreement's
// last-updated text). A new agreement version asks again. Survives new jobs and demo mode (a
// demo acceptance stays in memory, unwritten).
#include <functional>
#include <string>

#include "alignment/models/agreement_dto.h"
#include "core/l10n/i18n.h"
#include "core/l10n/text_resources.h"
#include "core/model/i_reloadable.h"
#include "core/model/reactive_model_behaviour.h"
#include "core/storage/persistent_memory_repository.h"

class AgreementModel : public Libraries::ReactiveModelBehaviour, public Libraries::IReloadable {
public:
    using Languages = Internationalization::I18n::Languages;

    static constexpr const char* LAST_UPDATED_RESOURCE = "user-agreement-last-updated";
    static constexpr const char* TEXT_RESOURCE_PREFIX = "user-agreement-";

    AgreementModel();
    ~AgreementModel() override;

    static AgreementModel* Instance() { return _instance.Get(); }

    void Initialize() override;
    // A new alignment job keeps the acceptance.
    bool ClearAndReload() override { return true; }
    void SetModelMode(Libraries::ModelMode mode) override { _repository.Mode = mode; }
    void Reload() override { LoadDataFromFile(); }

    // The packaged texts (the agreement in each language and its last-updated text); the app gives
    // its resources, tests a folder. Without them every text reads as "".
    void SetTextResources(Internationalization::TextResourceLoader resources) { _resources = std::move(resources); }
    // The language in force; the stored language choice unless given.
    void SetCurrentLanguage(std::function<Languages()> language) { _language = std::move(language); }

    void LoadDataFromFile();
    void SetDataFromDto(const AgreementDto& dto);
    AgreementDto ToDto() const;
    void Save();

    std::string LoadUserAgreementLastUpdated() const;
    bool IsUserAgreementAccepted() const;
    void AcceptUserAgreement();
    // The agreement in the current language, else in English.
    std::string LoadUserAgreement() const;

    Libraries::ModelMode Mode() const { return _repository.Mode; }

private:
    static Libraries::ModelInstance<AgreementModel> _instance;

    Libraries::PersistentMemoryRepository<AgreementDto> _repository{AgreementDto{}, Libraries::ModelMode::Normal};
    bool _userAgreementAccepted = false;
    std::string _dateUserAgreementAccepted;
    Internationalization::TextResourceLoader _resources;
    std::function<Languages()> _language;
};
