/*
 * Tests a pool that adopts the marked children of a container, lends them out and makes copies of
 * a template once they run out. The fixture builds a small scene with such a container, and the
 * tests then follow objects through Get and Return while checking the counts, the active flags and
 * the logged warnings. An object is either free, inactive and queued, or lent and active. The
 * total never passes the capacity, and disposing the pool ends its use.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "geometry/views/prefilled_object_pool.h"
#include "platform/core/fake_clock.h"
#include "platform/qt/scene.h"

using Geometry::PrefilledObjectPool;
using platform::scene::Component;
using platform::scene::Scene;
using platform::scene::SceneManager;
using platform::scene::SceneObject;

namespace {

// Holds no data. Its presence on a child is what makes the pool adopt that child, so the stray one
// without it stays outside the counts.
struct Marker : Component {};

struct PoolFixture : ::testing::Test {
    platform::FakeClock clock;
    SceneManager scenes;
    // Belongs to the scene and stays null until Build has loaded it, so a test must call Build
    // before it creates a pool.
    SceneObject* container = nullptr;
    platform::Log::ScopedCapture log;

    // A container with `children` prefilled markers and one stray child without a marker.
    void Build(int children) {
        // The name under which the template is registered is the one the pools are given, and it
        // provides the copies made when no prefilled object is free.
        scenes.RegisterTemplate("Marker", [](SceneObject& o) { o.AddComponent<Marker>(); });
        scenes.Register("Pool", [this, children](Scene& scene) {
            container = &scene.CreateObject("Container");
            for (int i = 0; i < children; ++i) container->CreateChild("m" + std::to_string(i)).AddComponent<Marker>();
            container->CreateChild("stray");
        });
        // Loads the scene within the call, so the container is set when Build returns.
        scenes.LoadSceneNow("Pool");
    }
    int Warnings() const { return static_cast<int>(log.Count("reached max capacity")); }
};

TEST_F(PoolFixture, PrefilledObjectsComeFirstOldestFirstThenCopiesOfTheTemplate) {
    Build(3);
    PrefilledObjectPool<Marker> pool("Marker", container, 1000, "Marker");
    EXPECT_EQ(pool.AvailableCount(), 3);
    EXPECT_EQ(pool.TotalCount(), 3);
    for (auto* child : container->Children()) {
        if (child->GetComponent<Marker>()) {
            EXPECT_FALSE(child->ActiveSelf()) << "free objects wait inactive";
        }
    }
    std::vector<Marker*> got;
    // Three requests use up the prefilled objects in child order; the fourth finds none free and
    // has to make a copy, which raises the total to 4.
    for (int i = 0; i < 4; ++i) got.push_back(pool.Get());
    EXPECT_EQ(got[0]->Object().Name(), "m0");
    EXPECT_EQ(got[2]->Object().Name(), "m2");
    ASSERT_NE(got[3], nullptr);
    EXPECT_EQ(got[3]->Object().Parent(), container) << "the copy is made under the container";
    EXPECT_EQ(pool.TotalCount(), 4);
    EXPECT_EQ(pool.AvailableCount(), 0);
    for (auto* m : got) EXPECT_TRUE(m->Object().ActiveSelf());

    // Returned objects queue behind the others: first in, first out.
    EXPECT_TRUE(pool.Return(got[1]));
    // The pool has nothing free at this point, so the next two requests can be served by these two
    // alone, and the order in which they come back is plain to see.
    EXPECT_TRUE(pool.Return(got[0]));
    EXPECT_EQ(pool.Get(), got[1]);
    EXPECT_EQ(pool.Get(), got[0]);
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(PoolFixture, AtCapacityGetWarnsAndAnswersNothingAndPrewarmStopsAtTheLimit) {
    Build(2);
    PrefilledObjectPool<Marker> pool("Marker", container, 2, "Marker");
    ASSERT_NE(pool.Get(), nullptr);
    ASSERT_NE(pool.Get(), nullptr);
    // The two prefilled objects already fill the capacity of 2, so with both lent out no copy may
    // be made. The caller gets null and one warning is logged.
    EXPECT_EQ(pool.Get(), nullptr);
    EXPECT_EQ(Warnings(), 1);
    EXPECT_TRUE(log.Contains("PrefilledObjectPool<Marker> reached max capacity (2)."));

    // A second pool over the same container adopts the same two children, even though the first
    // pool has lent them out.
    PrefilledObjectPool<Marker> wider("Marker", container, 5, "Marker");
    EXPECT_EQ(wider.TotalCount(), 2);
    // Ten are asked for, but there is room for 5 - 2 = 3, so three copies are made and the
    // capacity warning is not triggered.
    wider.PrewarmPool(10);
    EXPECT_EQ(wider.TotalCount(), 5);
    EXPECT_EQ(wider.AvailableCount(), 5);
    EXPECT_EQ(Warnings(), 1) << "prewarming asks for no more than the room left";
}

TEST_F(PoolFixture, ReturnRefusesStrangersNullAndObjectsAlreadyFree) {
    Build(2);
    PrefilledObjectPool<Marker> pool("Marker", container, 10, "Marker");
    auto* a = pool.Get();
    EXPECT_TRUE(pool.Return(a));
    // If this were accepted, the object would be queued twice and later handed to two callers at
    // once.
    EXPECT_FALSE(pool.Return(a)) << "a second return of the same object";
    EXPECT_FALSE(pool.Return(nullptr));
    auto& other = scenes.ActiveScene()->CreateObject("Other");
    // It has the right component but did not come from this pool, so the component type alone is
    // not enough for Return to accept it.
    auto& stranger = other.CreateChild("x").AddComponent<Marker>();
    EXPECT_FALSE(pool.Return(&stranger));
    EXPECT_EQ(pool.AvailableCount(), 2);

    auto* b = pool.Get();
    auto* c = pool.Get();
    // With both objects lent out, this call has to find them by the pool's own record, since the
    // caller passes none.
    pool.ReturnAllActiveObjects();
    EXPECT_EQ(pool.AvailableCount(), 2);
    EXPECT_FALSE(b->Object().ActiveSelf());
    EXPECT_FALSE(c->Object().ActiveSelf());
}

TEST_F(PoolFixture, DisposeClearsOnceAndEveryLaterOperationRaisesTheDisposedError) {
    Build(3);
    PrefilledObjectPool<Marker> pool("Marker", container, 10, "Marker");
    // One object is kept out on loan so that the test covers both free and lent objects at the
    // time of disposal.
    auto* lent = pool.Get();
    ASSERT_NE(lent, nullptr);
    pool.Dispose();
    // Outside a frame destroys happen at once: only the stray child without a marker is left.
    ASSERT_EQ(container->Children().size(), 1u) << "lent objects belong to the pool too";
    EXPECT_EQ(container->Children()[0]->Name(), "stray");
    EXPECT_NO_THROW(pool.Dispose());
    // Fails if the call returns normally, and checks the pool's name in the error. Another
    // exception type is not caught here and so fails the test too.
    auto expectDisposed = [](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const Geometry::ObjectDisposedError& e) {
            EXPECT_EQ(e.ObjectName, "PrefilledObjectPool<Marker>");
        }
    };
    expectDisposed([&] { pool.Get(); });
    // The lent object has been destroyed by now, so the pool must check that it is disposed before
    // it touches the pointer.
    expectDisposed([&] { pool.Return(lent); });
    expectDisposed([&] { pool.ReturnAllActiveObjects(); });
    expectDisposed([&] { pool.PrewarmPool(1); });
    expectDisposed([&] { pool.Clear(); });
}

TEST_F(PoolFixture, AMissingTemplateOrContainerIsNamed) {
    // Builds a container without markers, so in the first case the template is the one argument at
    // fault.
    Build(0);
    try {
        PrefilledObjectPool<Marker> pool("", container, 10);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        // The message is exactly the name of the refused argument, which lets a caller tell the
        // two cases apart.
        EXPECT_STREQ(e.what(), "template");
    }
    try {
        PrefilledObjectPool<Marker> pool("Marker", nullptr, 10);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "container");
    }
}

}  // namespace
