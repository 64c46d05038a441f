/*
 * Checks how the facade maps string keys to managers: what adding, typed lookup and removal do for
 * components on the "GameManager" scene object and for plain shared objects. Adding a component
 * needs that scene object to exist. Destruction takes effect only once a frame has run, so the
 * tests run one before they look for its result.
 */
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "shell/app/AppFacade.h"
#include "shell/app/EventManager.h"
#include "shell/app/GameManager.h"
#include "shell/app/ManagerName.h"

namespace {

struct Plain {
    int value = 3;
};

class Registry : public AppFixture {};

TEST_F(Registry, KeysAreExactAndAddingTwiceKeepsTheFirst) {
    auto& facade = AppFacade::Instance();
    EXPECT_EQ(facade.AddManager<EventManager>(ManagerName::Event), nullptr);  // newly added
    EventManager* first = AppFacade::eventManager();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(facade.AddManager<EventManager>(ManagerName::Event), first);  // found, not added again
    EXPECT_EQ(gameObject->GetComponents<EventManager>().size(), 1u);
    EXPECT_EQ(Facade::GetManager<EventManager>("eventManager"), nullptr);  // ordinal comparison

    auto other = std::make_shared<Plain>();
    facade.AddManager(ManagerName::Event, other);  // taken: the first entry stays
    EXPECT_EQ(AppFacade::eventManager(), first);
}

TEST_F(Registry, WrongClassIsACastErrorAndPlainObjectsOnlyUnregister) {
    auto& facade = AppFacade::Instance();
    // Adding an EventManager under the Game key succeeds; the mismatch shows only when the typed
    // getter casts the entry.
    facade.AddManager<EventManager>(ManagerName::Game);
    EXPECT_THROW(AppFacade::gameManager(), ManagerCastError);

    auto plain = std::make_shared<Plain>();
    facade.AddManager("Plain", plain);
    EXPECT_EQ(Facade::GetManager<Plain>("Plain")->value, 3);
    EXPECT_THROW(Facade::GetManager<EventManager>("Plain"), ManagerCastError);
    facade.RemoveManager("Plain");
    EXPECT_EQ(Facade::GetManager<Plain>("Plain"), nullptr);
    // The registry's own reference is gone, which leaves the local pointer as sole owner.
    EXPECT_EQ(plain.use_count(), 1);  // unregistered, not destroyed by the registry

    facade.RemoveManager(ManagerName::Game);  // a component: destroyed at frame end
    EXPECT_EQ(Facade::FindEntry(ManagerName::Game), nullptr);
    RunFrames(1);
    EXPECT_EQ(gameObject->GetComponent<EventManager>(), nullptr);
    // Removing an unknown key must do nothing and not throw.
    facade.RemoveManager("never registered");
}

TEST_F(Registry, GameManagerObjectIsLookedUpAgainWhenDestroyed) {
    auto& facade = AppFacade::Instance();
    EXPECT_EQ(facade.AppGameManager(), gameObject);
    world.Destroy(gameObject);
    RunFrames(1);
    EXPECT_EQ(facade.AppGameManager(), nullptr);
    // A new object of the same name is found, so the earlier result does not outlive its object.
    auto* again = world.CreateSceneObject("GameManager");
    EXPECT_EQ(facade.AppGameManager(), again);
}

TEST_F(Registry, AddingWithoutAGameManagerObjectFailsClearly) {
    world.Destroy(gameObject);
    RunFrames(1);
    EXPECT_THROW(AppFacade::Instance().AddManager<EventManager>(ManagerName::Event), NullReferenceError);
}

}  // namespace
