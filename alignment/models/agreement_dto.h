#pragma once
// The stored acceptance of the user agreement (its own file, "user_agreement").
#include <string>

#include "core/storage/fields.h"
#include "core/storage/i_persistent_memory_dto.h"

struct AgreementDto : Libraries::IPersistentMemoryDto {
    bool userAgreementAccepted = false;
    // The agreement's last-updated text at the time of acceptance.
    std::string dateUserAgreementAccepted;

    bool operator==(const AgreementDto&) const = default;

    AO_FIELDS(userAgreementAccepted, dateUserAgreementAccepted)
};
