#pragma once
// Small operations on arrays (std::vector) that the scripts' data code and the
// shell share. Searches answer -1 / nothing when absent; an empty array stands
// for a missing one.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <vector>

struct ArrayUtil {
    template <class T, class Match>
    static std::optional<T> Find(const std::vector<T>& array, Match match) {
        auto it = std::find_if(array.begin(), array.end(), match);
        if (it == array.end()) return std::nullopt;
        return *it;
    }

    template <class T, class Match>
    static std::vector<T> FindAll(const std::vector<T>& array, Match match) {
        std::vector<T> found;
        std::copy_if(array.begin(), array.end(), std::back_inserter(found), match);
        return found;
    }

    template <class T, class Match>
    static int FindIndex(const std::vector<T>& array, Match match) {
        auto it = std::find_if(array.begin(), array.end(), match);
        return it == array.end() ? -1 : static_cast<int>(it - array.begin());
    }

    template <class T, class U>
    static int IndexOf(const std::vector<T>& array, const U& item) {
        return FindIndex(array, [&](const T& e) { return e == item; });
    }

    template <class T, class U>
    static int LastIndexOf(const std::vector<T>& array, const U& item) {
        for (std::size_t i = array.size(); i-- > 0;)
            if (array[i] == item) return static_cast<int>(i);
        return -1;
    }

    template <class T, class U>
    static bool Contains(const std::vector<T>& array, const U& item) {
        return IndexOf(array, item) != -1;
    }

    template <class T>
    static bool ArrayEquals(const std::vector<T>& lhs, const std::vector<T>& rhs) {
        return lhs == rhs;
    }

    template <class T, class U>
    static void Add(std::vector<T>& array, U&& item) {
        array.push_back(std::forward<U>(item));
    }

    // The name's spelling is the one scripts already use.
    template <class T>
    static void AddRanage(std::vector<T>& array, const std::vector<T>& items) {
        array.insert(array.end(), items.begin(), items.end());
    }

    // `index` is clamped to 0 .. size: below 0 inserts at the front, past the end appends.
    template <class T, class U>
    static void Insert(std::vector<T>& array, int index, U&& item) {
        auto at = std::clamp<std::ptrdiff_t>(index, 0, static_cast<std::ptrdiff_t>(array.size()));
        array.insert(array.begin() + at, std::forward<U>(item));
    }

    template <class T>
    static void Clear(std::vector<T>& array) {
        array.clear();
        array.shrink_to_fit();
    }

    // False when the index is out of range.
    template <class T>
    static bool RemoveAt(std::vector<T>& array, int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= array.size()) return false;
        array.erase(array.begin() + index);
        return true;
    }

    template <class T, class U>
    static bool Remove(std::vector<T>& array, const U& item) {
        return RemoveAt(array, IndexOf(array, item));
    }
};
