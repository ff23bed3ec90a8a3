/*
 * Runs the agreement model against a data folder, with the texts and the language supplied by
 * callbacks. Acceptance is worked out at each query: the stored flag must be set and the stored
 * date must equal the current last-updated text, except in Chinese, where the answer is yes
 * without either. The stored file is read on initialisation and on reload, while the callbacks are
 * consulted live. The callbacks are set before initialisation, and a model has to be destroyed
 * before another can take its place.
 */
#include "alignment/models/agreement_model.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "model_files.h"

namespace {

using Languages = AgreementModel::Languages;
using Libraries::ModelMode;
using models_test::DataFolder;

const char* const FILE_NAME = "user_agreement";

// The model reaches these texts and the language through callbacks into the fixture, so a test can
// change either after the start and see the effect without a reload.
class AgreementTest : public ::testing::Test {
protected:
    void SetUp() override {
        resources = {{"user-agreement-last-updated", "2024-03-01"},
                     {"user-agreement-English", "English terms"},
                     {"user-agreement-Russian", "Russian terms"}};
    }

    void Start(AgreementModel& model) {
        model.SetTextResources([this](const std::string& name) -> std::optional<std::string> {
            const auto it = resources.find(name);
            // An unknown name gives no value rather than an empty text, which is what lets a
            // language without its own text fall back to English.
            if (it == resources.end()) return std::nullopt;
            return it->second;
        });
        model.SetCurrentLanguage([this] { return language; });
        model.Initialize();
    }

    DataFolder folder;
    std::map<std::string, std::string> resources;
    Languages language = Languages::English;
};

TEST_F(AgreementTest, FirstStartIsNotAcceptedAndAcceptingStoresTheVersion) {
    AgreementModel model;
    Start(model);
    EXPECT_EQ(AgreementModel::Instance(), &model);
    // Initialising alone already writes the file, with the flag off and no date.
    EXPECT_EQ(folder.Read(FILE_NAME), R"({"userAgreementAccepted":false,"dateUserAgreementAccepted":""})");
    EXPECT_FALSE(model.IsUserAgreementAccepted());

    model.AcceptUserAgreement();
    EXPECT_TRUE(model.IsUserAgreementAccepted());
    EXPECT_EQ(folder.Read(FILE_NAME), R"({"userAgreementAccepted":true,"dateUserAgreementAccepted":"2024-03-01"})");

    AgreementModel next;
    // Without this the next model would find an instance in place and be destroyed during its own
    // start.
    model.Destroy();
    Start(next);
    EXPECT_TRUE(next.IsUserAgreementAccepted()) << "survives a restart";
    EXPECT_TRUE(next.ClearAndReload());
    EXPECT_TRUE(next.IsUserAgreementAccepted()) << "a new job keeps it";
}

TEST_F(AgreementTest, ANewAgreementVersionAsksAgain) {
    folder.Write(FILE_NAME, R"({"userAgreementAccepted":true,"dateUserAgreementAccepted":"2023-01-01"})");
    AgreementModel model;
    Start(model);
    EXPECT_FALSE(model.IsUserAgreementAccepted());
    // Only the current version changes here, not the file, and the same model now answers yes. One
    // trailing space is enough to turn the answer back, so the dates are compared as exact text.
    resources["user-agreement-last-updated"] = "2023-01-01";
    EXPECT_TRUE(model.IsUserAgreementAccepted()) << "ordinal equality with the current version";
    resources["user-agreement-last-updated"] = "2023-01-01 ";
    EXPECT_FALSE(model.IsUserAgreementAccepted());

    folder.Write(FILE_NAME, R"({"userAgreementAccepted":false,"dateUserAgreementAccepted":"2023-01-01 "})");
    // A file rewritten from outside is seen only after a reload. Its date now matches, trailing
    // space included, so the flag alone decides.
    model.Reload();
    EXPECT_FALSE(model.IsUserAgreementAccepted()) << "the flag is needed as well";
}

TEST_F(AgreementTest, ChineseIsNeverAsked) {
    language = Languages::Chinese;
    AgreementModel model;
    Start(model);
    // Nothing has been accepted, so this yes comes from the language alone; switching the same
    // model to Korean takes it away.
    EXPECT_TRUE(model.IsUserAgreementAccepted());
    language = Languages::Korean;
    EXPECT_FALSE(model.IsUserAgreementAccepted());
}

TEST_F(AgreementTest, TheAgreementTextFallsBackToEnglish) {
    AgreementModel model;
    Start(model);
    EXPECT_EQ(model.LoadUserAgreement(), "English terms");
    language = Languages::Russian;
    EXPECT_EQ(model.LoadUserAgreement(), "Russian terms");
    language = Languages::Portuguese;
    EXPECT_EQ(model.LoadUserAgreement(), "English terms");
    EXPECT_EQ(model.LoadUserAgreementLastUpdated(), "2024-03-01");
}

TEST_F(AgreementTest, DemoModeKeepsTheAcceptanceInMemoryOnly) {
    AgreementModel model;
    Start(model);
    model.SetModelMode(ModelMode::Demo);
    EXPECT_EQ(model.Mode(), ModelMode::Demo);
    model.AcceptUserAgreement();
    EXPECT_TRUE(model.IsUserAgreementAccepted());
    // The file still holds what initialisation wrote, although the model in memory says accepted.
    EXPECT_EQ(folder.Read(FILE_NAME), R"({"userAgreementAccepted":false,"dateUserAgreementAccepted":""})");
    model.SetModelMode(ModelMode::Normal);
    EXPECT_TRUE(model.IsUserAgreementAccepted()) << "the mode alone changes nothing";
    // Leaving demo mode does not read the file. The reload does, and it drops the acceptance that
    // was never stored.
    model.Reload();
    EXPECT_FALSE(model.IsUserAgreementAccepted());
}

TEST_F(AgreementTest, ASecondModelGivesWay) {
    AgreementModel first;
    Start(first);
    AgreementModel second;
    Start(second);
    EXPECT_TRUE(second.IsDestroyed());
    EXPECT_EQ(AgreementModel::Instance(), &first);
}

}  // namespace
