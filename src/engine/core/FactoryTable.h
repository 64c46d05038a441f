#pragma once
// Kind name -> factory and field setters: what the registries that turn a
// name in a template into a made object have in common. `Setter` is the
// registry's own field setter type.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

template <class Base, class Setter>
class FactoryTable {
public:
    using Factory = std::function<std::unique_ptr<Base>()>;

    struct Entry {
        std::string name;
        Factory create;
        std::map<std::string, Setter, std::less<>> fields;
    };

    // Registers (or replaces) a kind; returns it so fields can be added.
    Entry& Register(std::string name, Factory create) {
        Entry& e = entries_[name];
        e.name = std::move(name);
        e.create = std::move(create);
        return e;
    }
    template <class T>
    Entry& Register(std::string name) {
        return Register(std::move(name), [] { return std::unique_ptr<Base>(std::make_unique<T>()); });
    }

    const Entry* Find(std::string_view name) const {
        auto it = entries_.find(name);
        return it == entries_.end() ? nullptr : &it->second;
    }
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }

    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        out.reserve(entries_.size());
        for (const auto& [name, entry] : entries_) out.push_back(name);
        return out;
    }

private:
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace engine
