/*
 * Turns serialized descriptor sets into the flat per-type tables that encoding and decoding walk.
 * Load builds the files into a descriptor pool, dependencies first; Message and Enum then find a
 * type there and flatten it on first use, together with the types its fields refer to. The tables
 * are kept by descriptor and handed out as plain pointers, which hold until Clear or the schema's
 * destruction. TypeNames and the descriptor lookups go to the pool directly and flatten nothing.
 */
#include "bind/pb/PbSchema.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <algorithm>
#include <stdexcept>

namespace bindings::pb {

namespace gp = google::protobuf;

namespace {

// Field numbers below this index a flat table; larger ones a hash map.
constexpr std::uint32_t kDenseLimit = 256;

// Drops a single leading dot, so ".pkg.Msg" becomes "pkg.Msg", the form the pool looks up. The
// result is a view into the caller's text.
std::string_view WithoutDot(std::string_view name) {
    if (!name.empty() && name.front() == '.') name.remove_prefix(1);
    return name;
}

// The low three bits of a field's tag: 1 for eight bytes, 5 for four, 2 for length-delimited, 3
// for a group start and 0 for varints. A string field numbered 3 is tagged (3 << 3) | 2 = 26.
std::uint8_t WireTypeOf(gp::FieldDescriptor::Type t) {
    switch (t) {
        case gp::FieldDescriptor::TYPE_DOUBLE:
        case gp::FieldDescriptor::TYPE_FIXED64:
        case gp::FieldDescriptor::TYPE_SFIXED64: return 1;
        case gp::FieldDescriptor::TYPE_FLOAT:
        case gp::FieldDescriptor::TYPE_FIXED32:
        case gp::FieldDescriptor::TYPE_SFIXED32: return 5;
        case gp::FieldDescriptor::TYPE_STRING:
        case gp::FieldDescriptor::TYPE_BYTES:
        case gp::FieldDescriptor::TYPE_MESSAGE: return 2;
        case gp::FieldDescriptor::TYPE_GROUP: return 3;
        default: return 0;
    }
}

class Collector : public gp::DescriptorPool::ErrorCollector {
public:
    void AddError(const std::string& filename, const std::string& element, const gp::Message*, ErrorLocation,
                  const std::string& message) override {
        if (!text.empty()) return;  // the first error is the one to fix
        text = filename + ": " + (element.empty() ? "" : element + ": ") + message;
    }
    std::string text;
};

}  // namespace

// The pool starts empty, without even the standard google/protobuf files, so a set that imports
// one has to bring it or follow a set that did.
PbSchema::PbSchema() : pool_(std::make_unique<gp::DescriptorPool>()) {}
PbSchema::~PbSchema() = default;

void PbSchema::Load(std::string_view serializedSet) {
    gp::FileDescriptorSet set;
    if (!set.ParseFromArray(serializedSet.data(), static_cast<int>(serializedSet.size())))
        throw std::runtime_error("not a serialized FileDescriptorSet");
    // Sets from the compiler list dependencies first; any order is taken.
    std::vector<const gp::FileDescriptorProto*> pending;
    // All files are compared with the pool before any is built, so a conflict found here leaves
    // the schema as it was.
    for (const gp::FileDescriptorProto& file : set.file()) {
        if (const gp::FileDescriptor* have = pool_->FindFileByName(file.name())) {
            gp::FileDescriptorProto loaded;
            have->CopyTo(&loaded);
            gp::FileDescriptorProto incoming = file;
            incoming.clear_source_code_info();
            if (loaded.SerializeAsString() != incoming.SerializeAsString())
                throw std::runtime_error(file.name() + ": already loaded with other content (pb.clear() first)");
            continue;
        }
        pending.push_back(&file);
    }
    // Each round builds one file whose imports are all in the pool. If a.proto imports b.proto but
    // comes first in the set, the first round picks b.proto and the second a.proto.
    while (!pending.empty()) {
        auto ready = std::find_if(pending.begin(), pending.end(), [&](const gp::FileDescriptorProto* f) {
            return std::all_of(f->dependency().begin(), f->dependency().end(),
                               [&](const std::string& dep) { return pool_->FindFileByName(dep) != nullptr; });
        });
        // With no file ready, the first one has an import absent from the pool, so the loop below
        // is sure to throw. Files that import each other end here as well.
        if (ready == pending.end()) {
            const gp::FileDescriptorProto* f = pending.front();
            for (const std::string& dep : f->dependency()) {
                if (pool_->FindFileByName(dep) == nullptr)
                    throw std::runtime_error(f->name() + ": imports \"" + dep + "\", which is not loaded");
            }
        }
        Collector errors;
        if (pool_->BuildFileCollectingErrors(**ready, &errors) == nullptr)
            throw std::runtime_error(errors.text.empty() ? (*ready)->name() + ": cannot be built" : errors.text);
        // TypeNames walks this list, so a name is added only once its file is built. The erase
        // comes last because it invalidates `ready`.
        files_.push_back((*ready)->name());
        pending.erase(ready);
    }
}

// Invalidates every PbMessage, PbEnum and descriptor pointer handed out before. The maps are keyed
// by descriptor address, so they have to be emptied along with the pool: a new descriptor could
// reuse an old address.
void PbSchema::Clear() {
    byName_.clear();
    messages_.clear();
    enums_.clear();
    files_.clear();
    pool_ = std::make_unique<gp::DescriptorPool>();
}

const gp::Descriptor* PbSchema::FindDescriptor(std::string_view name) const {
    return pool_->FindMessageTypeByName(std::string(WithoutDot(name)));
}

const gp::EnumDescriptor* PbSchema::FindEnumDescriptor(std::string_view name) const {
    return pool_->FindEnumTypeByName(std::string(WithoutDot(name)));
}

const PbMessage* PbSchema::Message(std::string_view name) {
    name = WithoutDot(name);
    // A hit needs no string copy, as the map can be searched by view. Unknown names are not
    // remembered, so a later Load can still supply them.
    if (auto it = byName_.find(name); it != byName_.end()) return it->second;
    const gp::Descriptor* d = FindDescriptor(name);
    if (d == nullptr) return nullptr;
    const PbMessage* m = Build(d);
    byName_.emplace(std::string(name), m);
    return m;
}

const PbEnum* PbSchema::Enum(std::string_view name) {
    const gp::EnumDescriptor* d = FindEnumDescriptor(name);
    return d == nullptr ? nullptr : Build(d);
}

const PbEnum* PbSchema::Build(const gp::EnumDescriptor* d) {
    if (auto it = enums_.find(d); it != enums_.end()) return it->second.get();
    auto e = std::make_unique<PbEnum>();
    e->fullName = d->full_name();
    for (int i = 0; i < d->value_count(); ++i) {
        const gp::EnumValueDescriptor* v = d->value(i);
        e->byName.emplace(v->name(), v->number());
        e->byValue.emplace(v->number(), v->name());  // keeps the first of aliased names
    }
    // The first value declared is the default, whatever its number: with A = 5 and then B = 0 it
    // is 5.
    e->defaultValue = d->value_count() > 0 ? d->value(0)->number() : 0;
    return enums_.emplace(d, std::move(e)).first->second.get();
}

const PbMessage* PbSchema::Build(const gp::Descriptor* d) {
    // A type still being built is found here too; its caller stores only the address, which the
    // unique_ptr keeps fixed when the map grows.
    if (auto it = messages_.find(d); it != messages_.end()) return it->second.get();
    // Registered before its fields are filled, so recursive types resolve.
    PbMessage* m = messages_.emplace(d, std::make_unique<PbMessage>()).first->second.get();
    m->fullName = d->full_name();
    m->mapEntry = d->options().map_entry();
    for (int i = 0; i < d->oneof_decl_count(); ++i) m->oneofs.push_back(d->oneof_decl(i)->name());
    // Written in number order, as the reference implementation writes them,
    // so a message without maps encodes to the same bytes.
    std::vector<const gp::FieldDescriptor*> order;
    for (int i = 0; i < d->field_count(); ++i) order.push_back(d->field(i));
    std::sort(order.begin(), order.end(),
              [](const gp::FieldDescriptor* a, const gp::FieldDescriptor* b) { return a->number() < b->number(); });
    m->fields.reserve(order.size());
    for (const gp::FieldDescriptor* fd : order) {
        PbField f;
        f.name = fd->name();
        f.fullName = fd->full_name();
        f.number = static_cast<std::uint32_t>(fd->number());
        f.type = fd->type();
        f.wireType = WireTypeOf(fd->type());
        f.repeated = fd->is_repeated();
        f.packed = fd->is_packed();
        f.map = fd->is_map();
        // has_presence() is false for repeated fields, so they are added by hand; false is left to
        // singular fields such as a plain proto3 int32.
        f.presence = fd->has_presence() || fd->is_repeated();
        if (const gp::OneofDescriptor* o = fd->real_containing_oneof()) f.oneof = o->index();
        // Just the slot matching the C++ type is filled. Enum defaults are stored as numbers in
        // defaultInt, and bytes share defaultString with strings.
        switch (fd->cpp_type()) {
            case gp::FieldDescriptor::CPPTYPE_INT32: f.defaultInt = fd->default_value_int32(); break;
            case gp::FieldDescriptor::CPPTYPE_INT64: f.defaultInt = fd->default_value_int64(); break;
            case gp::FieldDescriptor::CPPTYPE_UINT32: f.defaultUInt = fd->default_value_uint32(); break;
            case gp::FieldDescriptor::CPPTYPE_UINT64: f.defaultUInt = fd->default_value_uint64(); break;
            case gp::FieldDescriptor::CPPTYPE_DOUBLE: f.defaultNumber = fd->default_value_double(); break;
            case gp::FieldDescriptor::CPPTYPE_FLOAT: f.defaultNumber = fd->default_value_float(); break;
            case gp::FieldDescriptor::CPPTYPE_BOOL: f.defaultBool = fd->default_value_bool(); break;
            case gp::FieldDescriptor::CPPTYPE_STRING: f.defaultString = fd->default_value_string(); break;
            case gp::FieldDescriptor::CPPTYPE_ENUM: f.defaultInt = fd->default_value_enum()->number(); break;
            case gp::FieldDescriptor::CPPTYPE_MESSAGE: break;
        }
        m->fields.push_back(std::move(f));
    }
    // Fields numbered 1, 3 and 300 give dense {-1, 0, -1, 1} and sparse {300: 2}; 300 does not
    // widen the table. With no small numbers it stays empty.
    std::uint32_t maxDense = 0;
    for (const PbField& f : m->fields) {
        if (f.number < kDenseLimit) maxDense = std::max(maxDense, f.number + 1);
    }
    m->dense.assign(maxDense, -1);
    for (std::size_t i = 0; i < m->fields.size(); ++i) {
        std::uint32_t n = m->fields[i].number;
        if (n < kDenseLimit) m->dense[n] = static_cast<int>(i);
        else m->sparse.emplace(n, static_cast<int>(i));
    }
    // Nested types last: their tables may point back at this one.
    for (std::size_t i = 0; i < order.size(); ++i) {
        // `order` and `fields` run in parallel, so neither may be reordered or shortened before
        // this loop.
        const gp::FieldDescriptor* fd = order[i];
        PbField& f = m->fields[i];
        if (fd->message_type() != nullptr) f.message = Build(fd->message_type());
        if (fd->enum_type() != nullptr) f.enumType = Build(fd->enum_type());
    }
    return m;
}

std::vector<std::string> PbSchema::TypeNames() const {
    std::vector<std::string> names;
    std::function<void(const gp::Descriptor*)> walk = [&](const gp::Descriptor* d) {
        if (d->options().map_entry()) return;  // made by the compiler for a map field
        names.push_back(d->full_name());
        for (int i = 0; i < d->enum_type_count(); ++i) names.push_back(d->enum_type(i)->full_name());
        for (int i = 0; i < d->nested_type_count(); ++i) walk(d->nested_type(i));
    };
    for (const std::string& name : files_) {
        const gp::FileDescriptor* f = pool_->FindFileByName(name);
        if (f == nullptr) continue;
        for (int i = 0; i < f->message_type_count(); ++i) walk(f->message_type(i));
        for (int i = 0; i < f->enum_type_count(); ++i) names.push_back(f->enum_type(i)->full_name());
    }
    // Files come in build order, so the names are sorted as a whole.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace bindings::pb
