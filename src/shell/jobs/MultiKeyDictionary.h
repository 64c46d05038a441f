#pragma once
// A two-level dictionary: dict[key1] is the inner dictionary for key1, made
// empty on first use; ContainsKey(key1, key2) asks both levels at once without
// creating anything.
#include <unordered_map>

template <class T1, class T2, class T3>
class MultiKeyDictionary : public std::unordered_map<T1, std::unordered_map<T2, T3>> {
public:
    bool ContainsKey(const T1& key1, const T2& key2) const {
        auto outer = this->find(key1);
        return outer != this->end() && outer->second.contains(key2);
    }
};
