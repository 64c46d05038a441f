#pragma once
// The message and enum types one Lua state has loaded for the "pb" module:
// serialized descriptor sets are resolved by libprotobuf's descriptor pool,
// then each type used is flattened once into the compact tables the encoder
// and decoder walk (field by number, wire type, defaults, enum names).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace google::protobuf {
class Descriptor;
class DescriptorPool;
class EnumDescriptor;
}  // namespace google::protobuf

namespace bindings::pb {

struct PbEnum {
    std::string fullName;
    std::unordered_map<std::string, std::int32_t> byName;
    std::unordered_map<std::int32_t, std::string> byValue;  // the first name of each value
    std::int32_t defaultValue = 0;
};

struct PbMessage;

struct PbField {
    std::string name;
    std::uint32_t number = 0;
    int type = 0;             // google::protobuf::FieldDescriptor::Type
    std::uint8_t wireType = 0;  // of one element (packed lists travel as length-delimited)
    bool repeated = false;
    bool packed = false;      // written packed (decoding takes either form)
    bool map = false;         // a map: `message` is its key/value entry
    bool presence = true;     // false: a zero value is not written (implicit presence)
    int oneof = -1;           // index into PbMessage::oneofs
    const PbMessage* message = nullptr;  // message, group and map entry types
    const PbEnum* enumType = nullptr;
    // The value a missing singular field decodes to.
    double defaultNumber = 0;
    std::int64_t defaultInt = 0;
    std::uint64_t defaultUInt = 0;
    bool defaultBool = false;
    std::string defaultString;
    std::string fullName;     // "pkg.Msg.field", for error messages
};

struct PbMessage {
    std::string fullName;
    std::vector<PbField> fields;  // by number
    std::vector<std::string> oneofs;
    bool mapEntry = false;

    const PbField* Find(std::uint32_t number) const {
        if (number < dense.size()) {
            int i = dense[number];
            return i < 0 ? nullptr : &fields[static_cast<std::size_t>(i)];
        }
        auto it = sparse.find(number);
        return it == sparse.end() ? nullptr : &fields[static_cast<std::size_t>(it->second)];
    }

    std::vector<int> dense;  // field index by number for small numbers, -1 for none
    std::unordered_map<std::uint32_t, int> sparse;
};

class PbSchema {
public:
    PbSchema();
    ~PbSchema();
    PbSchema(const PbSchema&) = delete;
    PbSchema& operator=(const PbSchema&) = delete;

    // Adds the files of a serialized FileDescriptorSet. A file already loaded
    // with the same content is skipped; with other content, or with a missing
    // dependency or a bad definition, throws std::runtime_error naming the
    // file (files of the set built before it stay loaded).
    void Load(std::string_view serializedSet);
    // Forgets every loaded type.
    void Clear();

    // A type by full name, with or without the leading dot; nullptr when unknown.
    const PbMessage* Message(std::string_view name);
    const PbEnum* Enum(std::string_view name);
    // Every message and enum type loaded, by full name, sorted.
    std::vector<std::string> TypeNames() const;
    const google::protobuf::Descriptor* FindDescriptor(std::string_view name) const;
    const google::protobuf::EnumDescriptor* FindEnumDescriptor(std::string_view name) const;

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    const PbMessage* Build(const google::protobuf::Descriptor* d);
    const PbEnum* Build(const google::protobuf::EnumDescriptor* d);

    std::unique_ptr<google::protobuf::DescriptorPool> pool_;
    std::vector<std::string> files_;
    std::unordered_map<const google::protobuf::Descriptor*, std::unique_ptr<PbMessage>> messages_;
    std::unordered_map<const google::protobuf::EnumDescriptor*, std::unique_ptr<PbEnum>> enums_;
    std::unordered_map<std::string, const PbMessage*, NameHash, std::equal_to<>> byName_;
};

}  // namespace bindings::pb
