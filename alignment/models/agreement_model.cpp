/*
 * Keeps the user's acceptance together with the agreement's last-updated text, and compares that
 * text with the packaged one to decide whether the acceptance still holds. Initialize loads the
 * stored state and registers the instance; AcceptUserAgreement changes the state and saves it. The
 * language function decides which text is loaded and whether acceptance is needed at all.
 */
#include "alignment/models/agreement_model.h"

#include "platform/core/reactive.h"

Libraries::ModelInstance<AgreementModel> AgreementModel::_instance;

// The language is asked for at each call rather than stored, so a language change takes effect
// without telling this model.
AgreementModel::AgreementModel() : _language([] { return Internationalization::I18n::Language().Get(); }) {}

AgreementModel::~AgreementModel() { Lifetime().Dispose(); }

void AgreementModel::Initialize() {
    if (!GuardSingleton(_instance)) return;
    _repository = Libraries::PersistentMemoryRepository<AgreementDto>(AgreementDto{}, Libraries::ModelMode::Normal);
    // Must come before the Autorun below, which would otherwise overwrite the stored acceptance
    // with the defaults.
    LoadDataFromFile();
    _instance.Set(this);
    // Reads no observable value: it runs once, which writes the file at every start.
    platform::Autorun(Lifetime(), [this] { _repository.Save(ToDto()); });
}

void AgreementModel::LoadDataFromFile() { SetDataFromDto(_repository.Load(AgreementDto{})); }

// Changes memory only; writing is left to Save.
void AgreementModel::SetDataFromDto(const AgreementDto& dto) {
    _userAgreementAccepted = dto.userAgreementAccepted;
    _dateUserAgreementAccepted = dto.dateUserAgreementAccepted;
}

AgreementDto AgreementModel::ToDto() const {
    AgreementDto dto;
    dto.userAgreementAccepted = _userAgreementAccepted;
    dto.dateUserAgreementAccepted = _dateUserAgreementAccepted;
    return dto;
}

void AgreementModel::Save() { _repository.Save(ToDto()); }

std::string AgreementModel::LoadUserAgreementLastUpdated() const {
    if (!_resources) return "";
    return _resources(LAST_UPDATED_RESOURCE).value_or("");
}

bool AgreementModel::IsUserAgreementAccepted() const {
    // The agreement is not asked for in Chinese.
    if (_language() == Languages::Chinese) return true;
    // Acceptance is tied to the text: accepted under "A" while the resource now reads "B" gives
    // false, and the user is asked again.
    if (!_userAgreementAccepted) return false;
    return _dateUserAgreementAccepted == LoadUserAgreementLastUpdated();
}

void AgreementModel::AcceptUserAgreement() {
    _userAgreementAccepted = true;
    _dateUserAgreementAccepted = LoadUserAgreementLastUpdated();
    // Save writes the members through ToDto, so both are set first.
    Save();
}

std::string AgreementModel::LoadUserAgreement() const {
    if (!_resources) return "";
    const std::string name = TEXT_RESOURCE_PREFIX + Internationalization::I18n::LanguageName(_language());
    // A missing translation falls back to "user-agreement-English", and if that is missing too, to
    // an empty text.
    if (auto text = _resources(name)) return *text;
    return _resources(std::string(TEXT_RESOURCE_PREFIX) + "English").value_or("");
}
