#pragma once
// A boxed argument or result of a bridge call. Strings travel as
// java.lang.String, int as int, long as long, bridged objects as themselves.
// A byte array is shared, as Java arrays are: a method that fills the array
// it was given (InputStream.read(byte[])) fills the caller's buffer.
#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/platform/JavaObject.h"

namespace engine {

enum class JavaType { Void, Null, Bool, Int, Long, Float, Double, String, ByteArray, Object };

std::string_view JavaTypeName(JavaType type);  // "int", "java.lang.String", ...

using JavaByteArray = std::shared_ptr<std::vector<std::uint8_t>>;

// A new Java byte array of `size` zero bytes.
inline JavaByteArray NewJavaByteArray(std::size_t size) {
    return std::make_shared<std::vector<std::uint8_t>>(size);
}

class JavaValue {
public:
    JavaValue() = default;  // null
    JavaValue(std::nullptr_t) {}
    // Only a real bool: a pointer must not silently become one.
    template <class T>
        requires std::same_as<T, bool>
    JavaValue(T value) : value_(value) {}
    JavaValue(std::int32_t value) : value_(value) {}
    JavaValue(std::int64_t value) : value_(value) {}
    JavaValue(float value) : value_(value) {}
    JavaValue(double value) : value_(value) {}
    JavaValue(std::string value) : value_(std::move(value)) {}
    JavaValue(std::string_view value) : value_(std::string(value)) {}
    JavaValue(const char* value) : value_(std::string(value)) {}
    JavaValue(JavaByteArray value);
    JavaValue(JavaObject value);

    // Null for the null value (also a null array or object handle).
    JavaType Type() const;
    bool IsNull() const { return Type() == JavaType::Null; }

    // Unboxing. Numbers widen as in Java (int -> long -> float -> double);
    // anything else throws JavaException("java.lang.ClassCastException").
    // A null reads as "" / null array / null handle for the reference types.
    bool AsBool() const;
    std::int32_t AsInt() const;
    std::int64_t AsLong() const;
    float AsFloat() const;
    double AsDouble() const;
    std::string AsString() const;
    JavaByteArray AsByteArray() const;
    JavaObject AsObject() const;

    // Can this value be passed where `type` is expected (a null fits any reference type)?
    bool Fits(JavaType type) const;

    // For call records and log lines: 42, 42L, "text", byte[3], <com.example.Foo>, null.
    std::string ToString() const;

    bool operator==(const JavaValue&) const = default;

private:
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double, std::string, JavaByteArray,
                 JavaObject>
        value_;
};

}  // namespace engine
