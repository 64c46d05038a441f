/*
 * Tells the kinds of a boxed value apart and converts between them. Type reads the kind off the
 * variant's position; the unboxing methods either find a kind they accept or raise a Java
 * ClassCastException through CastError. Fits answers the same question beforehand without
 * throwing.
 */
#include "engine/platform/JavaValue.h"

#include "engine/platform/JavaException.h"

namespace engine {

// These names end up in error texts and in the JNI bridge's cache keys, so two kinds must not
// share one.
std::string_view JavaTypeName(JavaType type) {
    switch (type) {
        case JavaType::Void: return "void";
        case JavaType::Null: return "null";
        case JavaType::Bool: return "boolean";
        case JavaType::Int: return "int";
        case JavaType::Long: return "long";
        case JavaType::Float: return "float";
        case JavaType::Double: return "double";
        case JavaType::String: return "java.lang.String";
        case JavaType::ByteArray: return "byte[]";
        case JavaType::Object: return "java.lang.Object";
    }
    // Reached only by a number outside the enum, as each enumerator returns above.
    return "?";
}

// A null pointer leaves the variant in its first state, so the value reads as null and a stored
// array is non-null.
JavaValue::JavaValue(JavaByteArray value) {
    if (value) value_ = std::move(value);
}

JavaValue::JavaValue(JavaObject value) {
    if (value) value_ = std::move(value);
}

JavaType JavaValue::Type() const {
    // The cases follow the order of the variant's alternatives in the header; an alternative added
    // there shifts the numbers here.
    switch (value_.index()) {
        case 0: return JavaType::Null;
        case 1: return JavaType::Bool;
        case 2: return JavaType::Int;
        case 3: return JavaType::Long;
        case 4: return JavaType::Float;
        case 5: return JavaType::Double;
        case 6: return JavaType::String;
        case 7: return JavaType::ByteArray;
        default: return JavaType::Object;
    }
}

namespace {

// Being [[noreturn]], it lets the unboxing methods end without a return statement.
[[noreturn]] void CastError(JavaType from, JavaType to) {
    throw JavaException("java.lang.ClassCastException",
                        std::string(JavaTypeName(from)) + " cannot be cast to " + std::string(JavaTypeName(to)));
}

}  // namespace

bool JavaValue::AsBool() const {
    if (auto* b = std::get_if<bool>(&value_)) return *b;
    CastError(Type(), JavaType::Bool);
}

std::int32_t JavaValue::AsInt() const {
    // No narrowing: a Long holding 5 still throws.
    if (auto* i = std::get_if<std::int32_t>(&value_)) return *i;
    CastError(Type(), JavaType::Int);
}

std::int64_t JavaValue::AsLong() const {
    if (auto* l = std::get_if<std::int64_t>(&value_)) return *l;
    if (auto* i = std::get_if<std::int32_t>(&value_)) return *i;
    CastError(Type(), JavaType::Long);
}

float JavaValue::AsFloat() const {
    if (auto* f = std::get_if<float>(&value_)) return *f;
    // Can round: the Long 16777217 becomes 16777216.
    if (auto* l = std::get_if<std::int64_t>(&value_)) return static_cast<float>(*l);
    if (auto* i = std::get_if<std::int32_t>(&value_)) return static_cast<float>(*i);
    CastError(Type(), JavaType::Float);
}

double JavaValue::AsDouble() const {
    if (auto* d = std::get_if<double>(&value_)) return *d;
    if (auto* f = std::get_if<float>(&value_)) return *f;
    if (auto* l = std::get_if<std::int64_t>(&value_)) return static_cast<double>(*l);
    if (auto* i = std::get_if<std::int32_t>(&value_)) return *i;
    CastError(Type(), JavaType::Double);
}

std::string JavaValue::AsString() const {
    if (auto* s = std::get_if<std::string>(&value_)) return *s;
    // Null is accepted for the reference types, whereas the primitive readers above throw for it.
    if (IsNull()) return {};
    CastError(Type(), JavaType::String);
}

JavaByteArray JavaValue::AsByteArray() const {
    if (auto* a = std::get_if<JavaByteArray>(&value_)) return *a;
    if (IsNull()) return nullptr;
    CastError(Type(), JavaType::ByteArray);
}

JavaObject JavaValue::AsObject() const {
    if (auto* o = std::get_if<JavaObject>(&value_)) return *o;
    if (IsNull()) return {};
    CastError(Type(), JavaType::Object);
}

// Mirrors the unboxing methods: an Int fits Double, a Double does not fit Float, and null fits
// String but not Int.
bool JavaValue::Fits(JavaType type) const {
    JavaType mine = Type();
    switch (type) {
        case JavaType::Void: return mine == JavaType::Null;
        case JavaType::Null: return mine == JavaType::Null;
        case JavaType::String:
        case JavaType::ByteArray:
        case JavaType::Object: return mine == type || mine == JavaType::Null;
        case JavaType::Long: return mine == JavaType::Long || mine == JavaType::Int;
        case JavaType::Float: return mine == JavaType::Float || mine == JavaType::Long || mine == JavaType::Int;
        case JavaType::Double:
            return mine == JavaType::Double || mine == JavaType::Float || mine == JavaType::Long ||
                   mine == JavaType::Int;
        default: return mine == type;
    }
}

std::string JavaValue::ToString() const {
    // Strings are quoted but not escaped, and floating-point numbers get six decimals: the Float
    // 1.5 gives 1.500000f.
    switch (Type()) {
        case JavaType::Null: return "null";
        case JavaType::Bool: return AsBool() ? "true" : "false";
        case JavaType::Int: return std::to_string(AsInt());
        case JavaType::Long: return std::to_string(AsLong()) + "L";
        case JavaType::Float: return std::to_string(AsFloat()) + "f";
        case JavaType::Double: return std::to_string(AsDouble());
        case JavaType::String: return "\"" + AsString() + "\"";
        // The pointer can be followed, since a null array reports Null and takes the first case.
        case JavaType::ByteArray: return "byte[" + std::to_string(AsByteArray()->size()) + "]";
        default: return "<" + AsObject().ClassName() + ">";
    }
}

}  // namespace engine
