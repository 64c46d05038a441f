/*
 * Boxes C++ values in JavaValue and reads them back through its type tag, its printed text and its
 * As accessors. The accessors are held to Java's conversion rules, so a refused conversion must
 * surface as a JavaException instead of a changed value. Byte arrays are boxed by reference, which
 * the last test checks by writing through the box.
 */
#include <gtest/gtest.h>

#include "engine/platform/JavaException.h"
#include "engine/platform/JavaValue.h"

namespace {

using engine::JavaException;
using engine::JavaType;
using engine::JavaValue;

TEST(JavaValue, BoxesEachCppTypeAsItsJavaType) {
    struct Case {
        JavaValue value;
        JavaType type;
        const char* text;
    } cases[] = {
        {JavaValue(), JavaType::Null, "null"},
        {JavaValue(true), JavaType::Bool, "true"},
        {JavaValue(7), JavaType::Int, "7"},
        {JavaValue(std::int64_t{7}), JavaType::Long, "7L"},
        {JavaValue(0.5f), JavaType::Float, "0.500000f"},
        {JavaValue(0.25), JavaType::Double, "0.250000"},
        {JavaValue("com.facebook.katana"), JavaType::String, "\"com.facebook.katana\""},
        {JavaValue(engine::NewJavaByteArray(3)), JavaType::ByteArray, "byte[3]"},
        {JavaValue(engine::JavaByteArray{}), JavaType::Null, "null"},
        {JavaValue(engine::JavaObject{}), JavaType::Null, "null"},
    };
    // The table's last two rows matter most: an empty array pointer and an empty object must box
    // as Null, not as ByteArray or Object.
    for (auto& c : cases) {
        EXPECT_EQ(c.value.Type(), c.type) << c.text;
        EXPECT_EQ(c.value.ToString(), c.text);
    }
}

TEST(JavaValue, UnboxingWidensNumbersLikeJavaAndRejectsTheRest) {
    EXPECT_EQ(JavaValue(5).AsLong(), 5);
    EXPECT_EQ(JavaValue(5).AsDouble(), 5.0);
    EXPECT_EQ(JavaValue(std::int64_t{1} << 40).AsDouble(), 1099511627776.0);
    EXPECT_EQ(JavaValue(1.5f).AsDouble(), 1.5);
    // Reference types read a null as empty.
    EXPECT_EQ(JavaValue().AsString(), "");
    EXPECT_EQ(JavaValue().AsByteArray(), nullptr);
    EXPECT_TRUE(JavaValue().AsObject().IsNull());

    try {
        (void)JavaValue(std::int64_t{5}).AsInt();  // narrowing is not allowed
        FAIL();
    } catch (const JavaException& e) {
        EXPECT_EQ(e.ClassName(), "java.lang.ClassCastException");
        EXPECT_EQ(e.Message(), "long cannot be cast to int");
    }
    EXPECT_THROW((void)JavaValue("1").AsInt(), JavaException);
    EXPECT_THROW((void)JavaValue(1).AsBool(), JavaException);
    // The type decides, not the value: 1.0 would fit a float exactly, yet double to float still
    // counts as narrowing.
    EXPECT_THROW((void)JavaValue(1.0).AsFloat(), JavaException);
    EXPECT_THROW((void)JavaValue().AsInt(), JavaException);
    EXPECT_THROW((void)JavaValue(3).AsString(), JavaException);
}

TEST(JavaValue, ByteArraysAreSharedLikeJavaArrays) {
    auto array = engine::NewJavaByteArray(2);
    JavaValue boxed(array);
    boxed.AsByteArray()->at(1) = 9;
    EXPECT_EQ(array->at(1), 9);
    EXPECT_EQ(boxed, JavaValue(array));
    // Two boxes of one array are equal, while a separate array of the same length is not.
    EXPECT_NE(boxed, JavaValue(engine::NewJavaByteArray(2)));
}

}  // namespace
