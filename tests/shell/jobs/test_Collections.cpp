/*
 * Checks the containers and array helpers of shell/jobs against small literal inputs: handles that
 * compare by object identity, a two-level dictionary, an array that grows, and functions over
 * plain vectors. Every test builds its own data, so none depends on another. Within a test the
 * order of calls matters, because later expectations rest on the size, capacity or contents that
 * earlier calls left behind.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "shell/jobs/ArrayUtil.h"
#include "shell/jobs/MultiKeyDictionary.h"
#include "shell/jobs/ObjHandle.h"
#include "shell/jobs/ResizableArray.h"

using Framework::ObjHandle;

TEST(ObjHandle, EqualityAndHashFollowTheHeldObject) {
    auto obj = std::make_shared<std::string>("x");
    ObjHandle<std::string> a(obj), b(obj), other(std::make_shared<std::string>("x"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Hash(), b.Hash());
    EXPECT_NE(a, other);  // same contents, different object
    EXPECT_FALSE(a.Equals(42));

    // Only a goes in, yet b is found: the lookup works because equal handles also hash equally.
    std::unordered_set<ObjHandle<std::string>> set{a};
    EXPECT_TRUE(set.contains(b));

    EXPECT_EQ(ObjHandle<std::string>::Null(), ObjHandle<std::string>());
    EXPECT_EQ(ObjHandle<std::string>::Null().Hash(), 0u);
    // Release empties just the handle it is called on. b still holds the object and stays valid.
    a.Release();
    EXPECT_FALSE(a.IsValid());
    EXPECT_EQ(a, ObjHandle<std::string>::Null());
    EXPECT_TRUE(b.IsValid());
}

TEST(MultiKeyDictionary, IndexerCreatesInnerOnlyContainsKeyDoesNot) {
    MultiKeyDictionary<std::string, int, double> dict;
    EXPECT_FALSE(dict.ContainsKey("a", 1));
    EXPECT_TRUE(dict.empty());  // the question created nothing
    dict["a"][1] = 2.5;
    EXPECT_TRUE(dict.ContainsKey("a", 1));
    EXPECT_FALSE(dict.ContainsKey("a", 2));
    // Indexing with "b" creates an empty inner dictionary, so the size below is 2 although only
    // "a" holds a value.
    EXPECT_TRUE(dict["b"].empty());
    EXPECT_EQ(dict.size(), 2u);
}

TEST(ResizableArray, GrowsByDoublingKeepingElements) {
    // Capacity goes 2, then 4 at the third Add, then 8 when AddRange brings the length to 5. Clean
    // resets the length but keeps those 8 slots.
    ResizableArray<int> arr(2);
    arr.Add(1);
    arr.Add(2);
    arr.Add(3);
    EXPECT_EQ(arr.Length, 3);
    EXPECT_EQ(arr.Capacity(), 4);
    EXPECT_EQ(std::vector<int>(arr.begin(), arr.end()), (std::vector<int>{1, 2, 3}));
    arr.AddRange(std::vector<int>{4, 5});
    EXPECT_EQ(arr[4], 5);
    arr.Clean();
    EXPECT_EQ(arr.Length, 0);
    EXPECT_EQ(arr.Capacity(), 8);
    EXPECT_THROW(arr[0], std::out_of_range);

    // Doubling 0 gives 0, so the first Add has to get its slot in another way.
    ResizableArray<int> none(0);
    none.Add(9);
    EXPECT_EQ(none[0], 9);
}

TEST(ArrayUtil, Searches) {
    std::vector<int> v{4, 7, 4, 9};
    auto odd = [](int x) { return x % 2 == 1; };
    EXPECT_EQ(ArrayUtil::Find(v, odd), 7);
    EXPECT_FALSE(ArrayUtil::Find(v, [](int x) { return x > 100; }).has_value());
    EXPECT_EQ(ArrayUtil::FindAll(v, odd), (std::vector<int>{7, 9}));
    EXPECT_EQ(ArrayUtil::FindIndex(v, odd), 1);
    EXPECT_EQ(ArrayUtil::IndexOf(v, 4), 0);
    EXPECT_EQ(ArrayUtil::LastIndexOf(v, 4), 2);
    EXPECT_EQ(ArrayUtil::IndexOf(v, 5), -1);
    EXPECT_EQ(ArrayUtil::LastIndexOf(std::vector<int>{}, 5), -1);
    EXPECT_TRUE(ArrayUtil::Contains(v, 9));
    EXPECT_TRUE(ArrayUtil::ArrayEquals(std::vector<int>{}, std::vector<int>{}));
    EXPECT_FALSE(ArrayUtil::ArrayEquals(v, std::vector<int>{4, 7, 4}));
}

TEST(ArrayUtil, InsertClampsTheIndex) {
    struct Case {
        int index;
        std::vector<int> expected;
    };
    // -5 clamps to 0 and 99 clamps to the length 2, which appends just as index 2 does.
    for (const Case& c : {Case{-5, {0, 1, 2}}, Case{1, {1, 0, 2}}, Case{2, {1, 2, 0}}, Case{99, {1, 2, 0}}}) {
        std::vector<int> v{1, 2};
        ArrayUtil::Insert(v, c.index, 0);
        EXPECT_EQ(v, c.expected) << "index " << c.index;
    }
}

TEST(ArrayUtil, Modifiers) {
    std::vector<int> v;
    ArrayUtil::Add(v, 1);
    ArrayUtil::AddRanage(v, std::vector<int>{2, 3, 2});
    ArrayUtil::AddRanage(v, std::vector<int>{});
    EXPECT_EQ(v, (std::vector<int>{1, 2, 3, 2}));
    EXPECT_TRUE(ArrayUtil::Remove(v, 2));  // the first one
    EXPECT_EQ(v, (std::vector<int>{1, 3, 2}));
    EXPECT_FALSE(ArrayUtil::Remove(v, 42));
    EXPECT_FALSE(ArrayUtil::RemoveAt(v, 3));
    EXPECT_FALSE(ArrayUtil::RemoveAt(v, -1));
    EXPECT_TRUE(ArrayUtil::RemoveAt(v, 0));
    EXPECT_EQ(v, (std::vector<int>{3, 2}));
    ArrayUtil::Clear(v);
    EXPECT_TRUE(v.empty());
}
