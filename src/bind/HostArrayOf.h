/*
 * Lets scripts and host code work on the same std::vector and converts Lua values to vectors.
 * Pushing a shared vector wraps it in a HostArrayOf, registered under the HostArray base, so one
 * script class serves all element types. ToHostArray goes the other way and recovers the element
 * type with a dynamic cast. Check, by contrast, returns a new vector, so changes to that result do
 * not reach the script's value.
 */
#pragma once
// A host array of T behind one script object (see HostArray). Shares its
// vector with the host when pushed as a host list.
#include <memory>
#include <type_traits>
#include <vector>

#include "bind/ClassInfo.h"
#include "bind/HostArray.h"
#include "bind/Stack.h"

namespace bindings {

template <class T>
class HostArrayOf final : public HostArray {
public:
    explicit HostArrayOf(std::shared_ptr<std::vector<T>> data) : data_(std::move(data)) {}

    const std::vector<T>& Data() const { return *data_; }
    std::size_t Length() const override { return data_->size(); }
    bool PushAt(lua_State* L, double index) const override {
        std::size_t i = 0;
        if (!ToIndex(index, i)) return false;
        // The cast turns the proxy that std::vector<bool> returns into a real bool; for other
        // element types it gives a plain T.
        bindings::Push(L, static_cast<T>((*data_)[i]));
        return true;
    }
    bool SetAt(lua_State* L, double index, int valueIdx) override {
        std::size_t i = 0;
        // A bad index returns false before the value is looked at; 1.5 or -1 fails here, as does 3
        // in an array of three.
        if (!ToIndex(index, i)) return false;
        (*data_)[i] = Convert<T>::Check(L, valueIdx);
        return true;
    }
    // The value is converted before the vector grows, so a failed conversion leaves the array as
    // it was.
    void Add(lua_State* L, int valueIdx) override { data_->push_back(Convert<T>::Check(L, valueIdx)); }
    void Clear() override { data_->clear(); }
    void PushTable(lua_State* L) const override {
        lua_createtable(L, static_cast<int>(data_->size()), 0);
        for (std::size_t i = 0; i < data_->size(); ++i) {
            bindings::Push(L, static_cast<T>((*data_)[i]));
            // Host index 0 becomes Lua index 1.
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
    }

private:
    std::shared_ptr<std::vector<T>> data_;
};

// The host array at idx holding T, or nullptr.
template <class T>
const HostArrayOf<T>* ToHostArray(lua_State* L, int idx) {
    Box* box = ToBox(L, idx);
    if (box == nullptr || !box->Alive() || !box->cls->IsA(typeid(HostArray))) return nullptr;
    auto* array = static_cast<HostArray*>(box->cls->CastTo(box->ptr, typeid(HostArray)));
    // Null when the array holds another element type, even one that would convert, such as an int
    // array asked for as double.
    return dynamic_cast<const HostArrayOf<T>*>(array);
}

template <class T>
constexpr bool kIsByte = std::is_same_v<T, std::uint8_t> || std::is_same_v<T, char> || std::is_same_v<T, std::int8_t>;

template <class T>
void Convert<std::vector<T>>::Push(lua_State* L, std::shared_ptr<std::vector<T>> list) {
    auto array = std::make_shared<HostArrayOf<T>>(std::move(list));
    ObjectPush o = MakeObjectPush<HostArray>(array.get());
    // The box points at the wrapper, and the wrapper shares the vector; handing over ownership
    // here keeps both alive. The raw pointer was taken before the move and stays valid.
    o.owner = std::move(array);
    PushObject(L, std::move(o));
}

template <class T>
std::vector<T> Convert<std::vector<T>>::Check(lua_State* L, int idx) {
    // The loop below pushes elements, which would make a negative index refer to a different slot.
    idx = AbsIndex(L, idx);
    if constexpr (kIsByte<T>) {
        if (lua_type(L, idx) == LUA_TSTRING) {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            // Copies by length rather than up to a zero byte, so binary strings arrive whole.
            return std::vector<T>(reinterpret_cast<const T*>(s), reinterpret_cast<const T*>(s) + n);
        }
    }
    if (lua_istable(L, idx)) {
        int n = static_cast<int>(lua_objlen(L, idx));
        std::vector<T> out;
        out.reserve(static_cast<std::size_t>(n));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, i);
            // Pops the element at the end of each pass, also when its conversion throws, so the
            // stack does not grow.
            struct PopOne {
                lua_State* L;
                ~PopOne() { lua_pop(L, 1); }
            } pop{L};
            try {
                out.push_back(Convert<T>::Check(L, -1));
            } catch (const ArgError& e) {
                // The inner error refers to stack index -1; it is raised again under the index of
                // the whole table, with the number of the element at fault.
                throw ArgError(idx, "element " + std::to_string(i) + ": " + e.what());
            }
        }
        return out;
    }
    if (const HostArrayOf<T>* array = ToHostArray<T>(L, idx)) return array->Data();
    // Nil or a missing argument gives an empty vector, although Is answers false for both.
    if (lua_isnoneornil(L, idx)) return {};
    throw ArgError(L, idx, kIsByte<T> ? "string or byte array" : "table or array");
}

template <class T>
bool Convert<std::vector<T>>::Is(lua_State* L, int idx) {
    if constexpr (kIsByte<T>) {
        if (lua_type(L, idx) == LUA_TSTRING) return true;
    }
    return lua_istable(L, idx) || ToHostArray<T>(L, idx) != nullptr;
}

}  // namespace bindings
