/*
 * Checks the order in which scenes load, wake, start, update and destroy their objects. Scene
 * builders are registered by name and run on load; probes in them write each lifecycle call to a
 * shared log, which the tests compare in full and clear between steps. LoadSceneNow acts at once,
 * while LoadScene and Start wait for the fake clock's tick.
 */
#include <gtest/gtest.h>

#include "platform/core/fake_clock.h"
#include "platform/qt/model_component.h"
#include "platform/qt/scene.h"

using namespace platform;
using namespace platform::scene;

namespace {

// Points at the running test's log. TearDown clears it before the fixture's members are destroyed,
// so probes that go with the manager write nothing.
std::vector<std::string>* g_log = nullptr;
void Note(const std::string& s) {
    if (g_log) g_log->push_back(s);
}

// Logs each lifecycle call under its name. Updates are counted instead, which keeps the log the
// same however many frames run.
class Probe : public Component {
public:
    explicit Probe(std::string name) : _name(std::move(name)) {}
    int Updates = 0;

protected:
    void Awake() override { Note(_name + ".Awake"); }
    void OnEnable() override { Note(_name + ".OnEnable"); }
    void Start() override { Note(_name + ".Start"); }
    void Update() override { ++Updates; }
    void OnDisable() override { Note(_name + ".OnDisable"); }
    void OnDestroy() override { Note(_name + ".OnDestroy"); }

private:
    std::string _name;
};

struct SceneFixture : ::testing::Test {
    std::vector<std::string> log;
    // Declared before the manager, so it is built first and destroyed after it.
    FakeClock clock;
    SceneManager scenes;
    void SetUp() override {
        g_log = &log;
        scenes.Register("A", [](Scene& s) {
            s.CreateObject("a1").AddComponent<Probe>("a1");
            s.CreateObject("a2").AddComponent<Probe>("a2");
            // The false creates the object inactive: it is built with the scene but does not wake.
            s.CreateObject("off", false).AddComponent<Probe>("off");
        });
        scenes.Register("B", [](Scene& s) { s.CreateObject("b1").AddComponent<Probe>("b1"); });
    }
    void TearDown() override { g_log = nullptr; }
};

TEST_F(SceneFixture, LoadWakesTheWholeSceneThenStartsBeforeTheFirstUpdate) {
    scenes.LoadSceneNow("A");
    EXPECT_EQ(log, (std::vector<std::string>{"a1.Awake", "a1.OnEnable", "a2.Awake", "a2.OnEnable"}));
    log.clear();
    clock.Tick();
    EXPECT_EQ(log, (std::vector<std::string>{"a1.Start", "a2.Start"}));
    clock.Tick();
    auto probes = scenes.FindObjectsOfType<Probe>();
    ASSERT_EQ(probes.size(), 2u);
    // The tick that calls Start also runs the first Update, so two ticks give two updates.
    EXPECT_EQ(probes[0]->Updates, 2);
}

TEST_F(SceneFixture, InactiveObjectsAreNotFoundNorWokenUntilActivated) {
    scenes.LoadSceneNow("A");
    EXPECT_EQ(scenes.FindObjectsOfType<Probe>().size(), 2u);
    EXPECT_EQ(scenes.FindObjectsOfType<Probe>(true).size(), 3u);
    log.clear();
    // Activation wakes the object inside the call, with no tick needed.
    scenes.ActiveScene()->Find("off")->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"off.Awake", "off.OnEnable"}));
}

TEST_F(SceneFixture, LoadingReplacesEverythingButSurvivors) {
    scenes.LoadSceneNow("A");
    // No tick has run yet, so a2 is awake but not started when it is carried over. That is why
    // a2.Start appears in the next frame, after the new scene's own start, and a2.Awake does not
    // appear again.
    scenes.ActiveScene()->Find("a2")->DontDestroyOnLoad();
    log.clear();
    scenes.LoadScene("B");
    EXPECT_TRUE(log.empty());  // deferred to the next frame
    clock.Tick();
    EXPECT_EQ(log, (std::vector<std::string>{"a1.OnDisable", "a1.OnDestroy", "b1.Awake", "b1.OnEnable", "b1.Start",
                                             "a2.Start"}));
    EXPECT_EQ(scenes.ActiveSceneName(), "B");
    // The new b1 and the surviving a2. A reload replaces b1 and keeps a2, so the count is still
    // two afterwards.
    EXPECT_EQ(scenes.FindObjectsOfType<Probe>().size(), 2u);
    log.clear();
    scenes.ReloadActiveScene();
    clock.Tick();
    EXPECT_EQ(log.front(), "b1.OnDisable");
    EXPECT_EQ(scenes.FindObjectsOfType<Probe>().size(), 2u);
}

// Destroy called from Update does not remove the object on the spot. The probe's Start has run by
// then, and its OnDisable and OnDestroy follow before Tick returns.
TEST_F(SceneFixture, DestroyInAFrameWaitsForItsEnd) {
    struct SelfDestroyer : Component {
        void Update() override { Object().Destroy(); }
    };
    scenes.Register("C", [](Scene& s) {
        auto& o = s.CreateObject("x");
        o.AddComponent<SelfDestroyer>();
        o.AddComponent<Probe>("x");
    });
    scenes.LoadSceneNow("C");
    log.clear();
    clock.Tick();
    EXPECT_EQ(scenes.ActiveScene()->Find("x"), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"x.Start", "x.OnDisable", "x.OnDestroy"}));
}

TEST_F(SceneFixture, ObjectDestroyedWhileTheSceneWakesGoesAfterTheLoad) {
    struct Killer : Component {
        // Takes the address of the pointer because the victim does not exist yet when this
        // component is built. The builder fills it in before any Awake runs.
        explicit Killer(SceneObject** victim) : Victim(victim) {}
        void Awake() override { (*Victim)->Destroy(); }
        SceneObject** Victim;
    };
    SceneObject* victim = nullptr;
    scenes.Register("D", [&](Scene& s) {
        s.CreateObject("killer").AddComponent<Killer>(&victim);
        victim = &s.CreateObject("victim");
        victim->AddComponent<Probe>("victim");
        s.CreateObject("after").AddComponent<Probe>("after");
    });
    log.clear();
    // The victim never woke, so it logs no OnDisable or OnDestroy either.
    scenes.LoadSceneNow("D");
    // The victim never woke, the object after it did, and the victim is gone once the load ends.
    EXPECT_EQ(log, (std::vector<std::string>{"after.Awake", "after.OnEnable"}));
    EXPECT_EQ(scenes.ActiveScene()->Find("victim"), nullptr);
    EXPECT_NE(scenes.ActiveScene()->Find("after"), nullptr);
}

// The name is checked in the call itself, although the load would wait for the next frame.
TEST_F(SceneFixture, UnknownSceneIsRefused) { EXPECT_THROW(scenes.LoadScene("nope"), std::invalid_argument); }

TEST_F(SceneFixture, TemplatesBuildWholeObjectsThatWakeTogether) {
    scenes.RegisterTemplate("pair", [](SceneObject& o) {
        o.AddComponent<Probe>("first");
        o.CreateChild("child").AddComponent<Probe>("second");
    });
    scenes.LoadSceneNow("B");
    log.clear();
    // Without a name of its own, the new object takes the template's.
    auto& made = scenes.Instantiate("pair");
    // Both components exist before either wakes.
    EXPECT_EQ(log, (std::vector<std::string>{"first.Awake", "first.OnEnable", "second.Awake", "second.OnEnable"}));
    EXPECT_EQ(made.Name(), "pair");
    EXPECT_NE(made.GetComponentInChildren<Probe>(), nullptr);
    auto& under = scenes.Instantiate("pair", &made, "nested");
    EXPECT_EQ(under.Parent(), &made);
    EXPECT_THROW(scenes.Instantiate("none"), std::invalid_argument);
    // Outside a frame the destruction takes effect at once, and it takes the nested child along.
    made.Destroy();
    EXPECT_EQ(scenes.ActiveScene()->Find("nested"), nullptr);
}

class CountingModel : public Libraries::ReactiveModelBehaviour {
public:
    void Initialize() override { ++Initialized; }
    int Initialized = 0;
};

// Destroying the model from outside must remove the scene object that carries it, not just the
// model.
TEST_F(SceneFixture, ModelDestroyTakesItsSceneObject) {
    CountingModel* model = nullptr;
    scenes.Register("M", [&](Scene& s) {
        auto m = std::make_unique<CountingModel>();
        // The raw pointer is taken before the move hands ownership to the component. It must not
        // be used after Destroy below.
        model = m.get();
        s.CreateObject("model").AddComponent<ModelComponent>(std::move(m));
    });
    scenes.LoadSceneNow("M");
    ASSERT_EQ(scenes.FindObjectsOfType<ModelComponent>().size(), 1u);
    EXPECT_EQ(scenes.FindObjectOfType<ModelComponent>()->As<CountingModel>(), model);
    model->Destroy();
    EXPECT_EQ(scenes.ActiveScene()->Find("model"), nullptr);
}

}  // namespace
