/*
 * Holds the managers in one static map beside the scene object that carries them, so all Facade
 * instances share both. SetWorld comes first: it empties the two, and AppGameManager then finds
 * its object in the new world.
 */
#include "shell/app/Facade.h"

namespace {
engine::World* g_world = nullptr;  // set once by the player; the registry is process-wide
}

void Facade::SetWorld(engine::World* world) {
    // A new world starts with an empty registry: the managers lived on the old
    // world's "GameManager" object.
    g_world = world;
    GameManagerObject().reset();
    Managers().clear();
}

engine::World* Facade::GetWorld() { return g_world; }

std::map<std::string, Facade::Entry>& Facade::Managers() {
    static std::map<std::string, Entry> managers;
    return managers;
}

engine::Ref<engine::SceneObject>& Facade::GameManagerObject() {
    static engine::Ref<engine::SceneObject> object;
    return object;
}

engine::SceneObject* Facade::AppGameManager() {
    auto& stored = GameManagerObject();
    if (stored == nullptr) stored = engine::Ref<engine::SceneObject>(g_world ? g_world->Find("GameManager") : nullptr);
    return stored.get();
}

const Facade::Entry* Facade::FindEntry(const std::string& typeName) {
    auto& m = Managers();
    auto it = m.find(typeName);
    return it == m.end() ? nullptr : &it->second;
}

void Facade::AddManager(const std::string& typeName, engine::Component* component) {
    // A name stays taken even when its component is gone; only the template overload that creates
    // a component replaces such an entry.
    if (Managers().contains(typeName)) return;
    Entry e;
    e.component = engine::Ref<engine::Component>(component);
    // Null is registered too, as type void and name "null"; GetManager then returns null for it.
    e.type = component ? std::type_index(typeid(*component)) : std::type_index(typeid(void));
    e.typeName = component ? std::string(component->TypeName()) : "null";
    Managers().emplace(typeName, std::move(e));
}

void Facade::RemoveManager(const std::string& typeName) {
    auto& m = Managers();
    auto it = m.find(typeName);
    if (it == m.end()) return;
    // A plain object is not destroyed here; erasing the entry merely drops the registry's share of
    // it.
    if (it->second.IsComponent()) engine::Destroy(it->second.component.get());
    m.erase(it);
}
