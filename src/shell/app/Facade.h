#pragma once
// The process-wide registry from a fixed name to a manager.
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

// A registered object of another class than the one asked for.
class ManagerCastError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A required object is missing (no "GameManager" scene object).
class NullReferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Facade {
public:
    virtual ~Facade() = default;

    // One registry entry: a manager component, or a plain object that scripts registered.
    struct Entry {
        engine::Ref<engine::Component> component;
        std::shared_ptr<void> object;
        std::type_index type = typeid(void);
        std::string typeName;
        bool IsComponent() const { return component.anchor() != nullptr; }
        bool IsNull() const { return IsComponent() ? component == nullptr : object == nullptr; }
    };

    // The world whose "GameManager" scene object carries the managers. The
    // player (or a test) sets it before the boot starts.
    static void SetWorld(engine::World* world);
    static engine::World* GetWorld();

    // The scene object that carries the managers; looked up again by name
    // when the stored one is gone.
    engine::SceneObject* AppGameManager();

    // Ensures a manager of class T is registered under typeName. Returns the
    // existing one, or null after adding a new component.
    template <class T>
    T* AddManager(const std::string& typeName);
    // Registers an existing object; does nothing when the name is taken.
    void AddManager(const std::string& typeName, engine::Component* component);
    template <class T>
    void AddManager(const std::string& typeName, std::shared_ptr<T> object) {
        if (Managers().contains(typeName)) return;
        Entry e;
        e.type = typeid(T);
        e.typeName = typeid(T).name();
        e.object = std::move(object);
        Managers().emplace(typeName, std::move(e));
    }

    // Null when the name is not registered or its entry is gone; a registered
    // object of another class throws ManagerCastError.
    template <class T>
    static T* GetManager(const std::string& typeName);
    static const Entry* FindEntry(const std::string& typeName);

    // Unregisters; a component entry is destroyed (removed at the end of the frame).
    void RemoveManager(const std::string& typeName);

protected:
    Facade() { InitFramework(); }
    // Hook for subclasses, run as the last step of construction. (A C++
    // constructor cannot reach an override; AppFacade has none.)
    virtual void InitFramework() {}

    static std::map<std::string, Entry>& Managers();  // m_Managers
    static engine::Ref<engine::SceneObject>& GameManagerObject();  // m_GameManager
};

template <class T>
T* Facade::AddManager(const std::string& typeName) {
    if (auto* e = FindEntry(typeName); e && !e->IsNull()) return GetManager<T>(typeName);
    engine::SceneObject* go = AppGameManager();
    if (!go) throw NullReferenceError("AddManager(\"" + typeName + "\"): there is no scene object named \"GameManager\"");
    T* manager = go->AddComponent<T>();
    Entry e;
    e.component = engine::Ref<engine::Component>(manager);
    e.type = typeid(T);
    e.typeName = std::string(manager->TypeName());
    Managers().insert_or_assign(typeName, std::move(e));
    return nullptr;
}

template <class T>
T* Facade::GetManager(const std::string& typeName) {
    const Entry* e = FindEntry(typeName);
    if (!e || e->IsNull()) return nullptr;
    if (e->IsComponent()) {
        engine::Component* c = e->component.get();
        if (auto* t = dynamic_cast<T*>(c)) return t;
        throw ManagerCastError("GetManager(\"" + typeName + "\"): the registered " + std::string(c->TypeName()) +
                               " is not a " + typeid(T).name());
    }
    if (e->type != typeid(T))
        throw ManagerCastError("GetManager(\"" + typeName + "\"): the registered " + e->typeName + " is not a " +
                               typeid(T).name());
    return static_cast<T*>(e->object.get());
}
