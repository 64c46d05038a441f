// The scripts' "pb" module against the reference protobuf library: bytes it
// writes decode to the same message there, and bytes written there decode
// to the tables scripts expect; malformed input and wrong values end as Lua
// errors, never as a crash.
#include <gtest/gtest.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "bind/FolderScriptLoader.h"
#include "bind/LuaException.h"
#include "bind/LuaState.h"

namespace {

namespace gp = google::protobuf;

// Checks the module by passing raw bytes between it and a second, independent reader built from
// one compiled descriptor set. The fixture gives the set to Lua as the global SET and loads it
// before a test body runs, while Reference builds the same files in its own pool. Bytes cross as
// Lua globals in either direction, and the tests compare either whole messages or exact bytes. A
// failed assert inside a Lua chunk leaves DoString as a LuaException, so it fails the test just as
// a host-side check does.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // Inserting the stream buffer copies the bytes unformatted, and the binary open mode keeps
    // line ends as they are; a descriptor set holds zero bytes and newlines that must survive.
    s << in.rdbuf();
    return s.str();
}

const std::filesystem::path kSetPath = std::filesystem::path(CELLARS_BINARY_DIR) / "tests" / "pbtest.desc";

// The reference side: the same descriptor set in libprotobuf's own pool.
class Reference {
public:
    Reference() {
        gp::FileDescriptorSet set;
        EXPECT_TRUE(set.ParseFromString(ReadAll(kSetPath)));
        // BuildFile returns null when a file imports one the pool does not have yet, so the set
        // must list imported files before the files that import them.
        for (const auto& file : set.file()) EXPECT_NE(pool_.BuildFile(file), nullptr) << file.name();
    }
    std::unique_ptr<gp::Message> Parse(const std::string& type, const std::string& text) {
        auto m = New(type);
        EXPECT_TRUE(gp::TextFormat::ParseFromString(text, m.get())) << text;
        return m;
    }
    // ParseFromString also returns false when a required proto2 field is absent, so this checks
    // completeness as well as wire format.
    std::unique_ptr<gp::Message> FromBytes(const std::string& type, const std::string& bytes) {
        auto m = New(type);
        EXPECT_TRUE(m->ParseFromString(bytes)) << type;
        return m;
    }

private:
    std::unique_ptr<gp::Message> New(const std::string& type) {
        const gp::Descriptor* d = pool_.FindMessageTypeByName(type);
        EXPECT_NE(d, nullptr) << type;
        // The prototype stays with the factory and New makes a fresh message that the caller owns.
        // Messages must be destroyed before the factory, which holds here because tests keep them
        // as locals while the fixture owns the Reference.
        return std::unique_ptr<gp::Message>(factory_.GetPrototype(d)->New());
    }
    // Declared before factory_, which takes its address, and therefore destroyed after it.
    gp::DescriptorPool pool_;
    gp::DynamicMessageFactory factory_{&pool_};
};

class Pb : public ::testing::Test {
protected:
    void SetUp() override {
        SetGlobal("SET", ReadAll(kSetPath));
        // pb is assigned without local, so later chunks run on the same state can use it. The
        // assert turns a false or nil result of the load into an exception that stops the test
        // before its body.
        state.DoString("pb = require 'pb'; assert(pb.load(SET))");
    }
    void SetGlobal(const char* name, const std::string& bytes) {
        // The explicit length lets zero bytes through; a push that takes a C string would stop at
        // the first one. lua_setglobal then pops the value, so the stack ends where it began.
        lua_pushlstring(state.L(), bytes.data(), bytes.size());
        lua_setglobal(state.L(), name);
    }
    std::string GetGlobal(const char* name) {
        lua_getglobal(state.L(), name);
        std::size_t len = 0;
        const char* p = lua_tolstring(state.L(), -1, &len);
        // The bytes are copied before the pop because Lua guarantees the pointer only while the
        // value is on the stack. A global that is neither string nor number gives a null pointer
        // and reads as "".
        std::string s(p ? p : "", p ? len : 0);
        lua_pop(state.L(), 1);
        return s;
    }
    // The Lua error `chunk` raises ("" when it raises none).
    std::string ErrorOf(const std::string& chunk) {
        try {
            state.DoString(chunk);
        } catch (const bindings::LuaException& e) {
            return e.Message();
        }
        // The expected fragments in the tables below are not empty, so a chunk that wrongly
        // succeeds fails its search instead of passing unnoticed.
        return "";
    }

    bindings::LuaState state;
    Reference ref;
};

// Values sit at the edges: big is 2^53 + 1, the first positive integer a double cannot hold, and
// ubig and s64 are the ends of their 64-bit ranges. ratio and weight are exact in binary, so they
// can be compared without tolerance. The empty entry in names must survive as an element of its
// own.
constexpr const char* kPlayerText = R"(
  title: "hero" big: 9007199254740993 ubig: 18446744073709551615 s32: -5 s64: -9223372036854775808
  f32: 4000000000 sf64: -3 ratio: 0.5 active: true blob: "\000\001\377"
  items { id: 1 name: "sword" tags: [3, 1, 2] weight: 2.25 color: BLUE }
  items { id: 2 name: "shield" }
  scores { key: "a" value: 3 } scores { key: "b" value: -4 }
  by_id { key: 7 value { id: 7 name: "seven" } }
  item { id: 9 }
  next { title: "sidekick" next { big: 1 } }
  names: "x" names: "" names: "z"
  favourite: GREEN u32: 4294967295
  legacy { must: 1 unpacked: [1, 2] packed: [3, 4] Extra { x: 5 } }
)";

TEST_F(Pb, BytesFromTheReferenceDecodeToTablesAndEncodeBackToTheSameMessage) {
    auto original = ref.Parse("cellars.test.Player", kPlayerText);
    SetGlobal("BYTES", original->SerializeAsString());
    // Level 2 in eq's error call places a failure at the line that called eq, not inside eq
    // itself. Lua escapes are decimal while the text format's are octal, so "\0\1\255" here is the
    // blob written above as \000\001\377.
    state.DoString(R"LUA(
      local t = pb.decode("cellars.test.Player", BYTES)
      local function eq(got, want, what) if got ~= want then error(what .. ": got " .. tostring(got), 2) end end
      eq(t.title, "hero", "title")
      eq(t.big, "9007199254740993", "int64 beyond 2^53 comes back as text")
      eq(t.ubig, "18446744073709551615", "uint64 max")
      eq(t.s32, -5, "sint32") eq(t.s64, "-9223372036854775808", "sint64 min")
      eq(t.f32, 4000000000, "fixed32") eq(t.sf64, -3, "sfixed64") eq(t.ratio, 0.5, "float")
      eq(t.active, true, "bool") eq(t.blob, "\0\1\255", "bytes")
      eq(#t.items, 2, "items") eq(t.items[1].name, "sword", "items[1].name")
      eq(t.items[1].color, "BLUE", "enum by name") eq(t.items[2].color, "RED", "enum default")
      eq(table.concat(t.items[1].tags, ","), "3,1,2", "packed list")
      eq(#t.items[2].tags, 0, "absent list is empty")
      eq(t.scores.a, 3, "map a") eq(t.scores.b, -4, "map b")
      eq(t.by_id[7].name, "seven", "map of messages")
      eq(t.item.id, 9, "oneof member") eq(t.text, nil, "other oneof member")
      eq(t.next.title, "sidekick", "nested") eq(t.next.next.big, 1, "nested twice")
      eq(t.next.next.next, nil, "absent message")
      eq(table.concat(t.names, "|"), "x||z", "repeated strings")
      eq(t.favourite, "GREEN", "favourite") eq(t.u32, 4294967295, "uint32 max")
      eq(t.legacy.level, 7, "proto2 default") eq(t.legacy.title, "none", "proto2 string default")
      eq(t.legacy.flag, true, "proto2 bool default") eq(t.legacy.extra.x, 5, "group")
      OUT = pb.encode("cellars.test.Player", t)
    )LUA");
    auto back = ref.FromBytes("cellars.test.Player", GetGlobal("OUT"));
    std::string diff;
    gp::util::MessageDifferencer differ;
    differ.ReportDifferencesToString(&diff);
    // Whole messages are compared because the order in which map entries are serialized is not
    // fixed. Compare treats a proto2 field set to its default as different from an absent one, so
    // defaults the script merely read, such as legacy.level being 7, must not come back as set
    // fields.
    EXPECT_TRUE(differ.Compare(*original, *back)) << diff;
}

TEST_F(Pb, TablesEncodeToTheReferenceBytes) {
    // No maps, so the bytes are canonical: fields in number order, lists packed
    // where the schema packs them, zero values of plain proto3 fields left out.
    state.DoString(R"LUA(
      OUT = pb.encode(".cellars.test.Player", {
        title = "t", big = 0, s32 = -1, active = false, favourite = "BLUE", u32 = 7,
        items = { { id = 1, tags = { 1, 300 }, color = 2 }, { name = "n" } },
        next = { big = "-9223372036854775807" },
        legacy = { must = 0, level = 7, unpacked = { 1, 2 }, packed = { 3 }, extra = { x = -1 } },
        ubig = 0xffffffffffffffffULL, sf64 = -2LL,
        text = "chosen",
      })
    )LUA");
    // must is 0 and level equals its default of 7, yet both appear here: proto2 tracks presence,
    // so a value given in the table is written whatever it is. The first item's color was given as
    // the number 2 and the favourite as a name, and both mean BLUE.
    auto want = ref.Parse("cellars.test.Player", R"(
      title: "t" s32: -1 favourite: BLUE u32: 7 ubig: 18446744073709551615 sf64: -2 text: "chosen"
      items { id: 1 tags: [1, 300] color: BLUE } items { name: "n" }
      next { big: -9223372036854775807 }
      legacy { must: 0 level: 7 unpacked: [1, 2] packed: [3] Extra { x: -1 } })");
    EXPECT_EQ(GetGlobal("OUT"), want->SerializeAsString());
}

// A tag is the field number times 8 plus the wire type: 0x1a is field 3 with type 2, so two packed
// bytes follow, and 0x20 is field 4 as a plain varint. Larger tags take two bytes: 0x98 0x06 is
// 0x18 + 6 * 128 = 792, which is 99 * 8 with type 0. The group opens with 811 (type 3) and closes
// with 812 (type 4).
TEST_F(Pb, DecodeTakesListsPackedOrNotAndSkipsUnknownFields) {
    // Legacy.unpacked (3) arrives packed and Legacy.packed (4) unpacked; then
    // unknown fields of every wire type, a group among them.
    const std::string bytes = std::string("\x1a\x02\x01\x02", 4) + "\x20\x05" + "\x30\x01" +
                              std::string("\x98\x06\x01", 3) +          // 99: varint
                              std::string("\xa2\x06\x02hi", 5) +        // 100: bytes
                              std::string("\xab\x06\x08\x01\xac\x06", 6) +  // 101: group with a varint
                              std::string("\xb5\x06\x01\x02\x03\x04", 6);  // 102: fixed32
    SetGlobal("BYTES", bytes);
    // must comes from the 0x30 0x01 pair placed before the unknown fields. level is not in the
    // input, so 7 is its default, while an absent group reads as nil.
    state.DoString(R"LUA(
      local t = pb.decode("cellars.legacy.Legacy", BYTES)
      assert(table.concat(t.unpacked, ",") == "1,2", "packed form of an unpacked list")
      assert(table.concat(t.packed, ",") == "5", "unpacked form of a packed list")
      assert(t.must == 1 and t.level == 7 and t.extra == nil)
    )LUA");
}

TEST_F(Pb, WrongValuesAreLuaErrorsNamingTheField) {
    struct Case {
        const char* chunk;
        const char* error;
    };
    // Several inputs lie one step past a limit: 2^31 is one more than the largest int32, and
    // 9223372036854775808 one more than the largest int64. The table that contains itself has no
    // end to reach, so only the depth limit stops the encoder.
    const Case cases[] = {
        {"pb.encode('cellars.test.Nope', {})", "pb.encode: unknown message type 'cellars.test.Nope'"},
        {"pb.decode('Nope', '')", "unknown message type 'Nope'"},
        {"pb.encode('cellars.test.Item', { name = 5 })", "field 'cellars.test.Item.name': string expected, got number"},
        {"pb.encode('cellars.test.Item', { id = 1.5 })", "field 'cellars.test.Item.id': number has no integer representation"},
        {"pb.encode('cellars.test.Item', { id = 2^31 })", "field 'cellars.test.Item.id': integer 2147483648 out of range"},
        {"pb.encode('cellars.test.Item', { id = '1' })", "field 'cellars.test.Item.id': number expected, got string"},
        {"pb.encode('cellars.test.Player', { u32 = -1 })", "field 'cellars.test.Player.u32': integer out of range"},
        {"pb.encode('cellars.test.Player', { big = '12x' })", "'12x' is not a decimal integer"},
        {"pb.encode('cellars.test.Player', { big = '9223372036854775808' })", "integer out of range"},
        {"pb.encode('cellars.test.Item', { color = 'PURPLE' })", "'PURPLE' is not a value of cellars.test.Color"},
        {"pb.encode('cellars.test.Item', { tags = { 1, 'x' } })", "field 'cellars.test.Item.tags' [2]: number expected, got string"},
        {"pb.encode('cellars.test.Player', { items = 3 })", "table expected, got number"},
        {"pb.encode('cellars.test.Player', { active = 1 })", "boolean expected, got number"},
        {"pb.encode('cellars.test.Player', { text = 'a', item = {} })", "of the same oneof 'choice' is set too"},
        {"pb.encode('cellars.test.Player', { scores = { [1] = 2 } })", "string expected, got number"},
        {"local t = {} t.next = t pb.encode('cellars.test.Player', t)", "nested deeper than 100 levels"},
        {"pb.encode('cellars.test.Player')", "bad argument #2 to 'encode' (table expected, got no value)"},
        {"pb.load('not a descriptor set')", "pb.load: not a serialized FileDescriptorSet"},
        {"pb.loadfile('missing.desc')", "pb.loadfile: cannot read 'missing.desc'"},
    };
    for (const Case& c : cases) {
        std::string error = ErrorOf(c.chunk);
        // The search is for a fragment because Lua may put the chunk's position in front of the
        // message.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.chunk << "\n  raised: " << error;
    }
    // Errors leave the module working.
    state.DoString("assert(pb.decode('cellars.test.Item', pb.encode('cellars.test.Item', { id = 3 })).id == 3)");
}

TEST_F(Pb, MalformedBytesAreLuaErrors) {
    std::string deep;  // Player.next (field 15) nested 200 levels
    // Built from the inside out, since each length prefix needs the finished size of what it
    // encloses. The first round gives 7a 00, the second 7a 02 7a 00. After 64 rounds the content
    // is 128 bytes, so the next length takes two: 0x80 for the low seven bits with the continue
    // flag, then 0x01.
    for (int i = 0; i < 200; ++i) {
        std::string length;
        for (std::size_t n = deep.size();; n >>= 7) {
            length += static_cast<char>((n & 0x7f) | (n >= 0x80 ? 0x80 : 0));
            if (n < 0x80) break;
        }
        deep = "\x7a" + length + deep;
    }
    struct Case {
        // A std::string and not a C string, because some inputs contain zero bytes and need their
        // length kept.
        std::string bytes;
        const char* error;
    };
    // The first bytes decode as tags: 0x0f is field 1 with the nonexistent wire type 7, 0x3d is
    // field 7 as a fixed32 with two of its four bytes, and 0x0c ends a group. In the length case
    // the literal is split before "ab" because a and b are hex digits and would otherwise join the
    // \x05 escape.
    const Case cases[] = {
        {std::string("\x08", 1), "truncated varint at byte 1"},
        {std::string("\x08\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 12), "varint longer than 10 bytes"},
        {std::string("\xa2\x01\x05" "ab", 5), "length past the end of the input"},
        {std::string("\x0a\x01x", 3), "wrong wire type for field 'cellars.test.Player.big'"},
        {std::string("\x0f", 1), "invalid wire type"},
        {std::string("\x00\x01", 2), "invalid field number"},
        {std::string("\x3d\x01\x02", 3), "truncated fixed32"},
        {std::string("\xab\x06\x08\x01", 4), "group without its end"},
        {std::string("\x0c", 1), "end of a group that was not started"},
        {deep, "message nested deeper than 100 levels"},
    };
    for (const Case& c : cases) {
        SetGlobal("BYTES", c.bytes);
        std::string error = ErrorOf("pb.decode('cellars.test.Player', BYTES)");
        EXPECT_NE(error.find(std::string("pb.decode: ") + c.error), std::string::npos) << "raised: " << error;
    }
}

TEST_F(Pb, MutatedBytesNeverCrash) {
    const std::string good = ref.Parse("cellars.test.Player", kPlayerText)->SerializeAsString();
    // The fixed seed yields the same sequence of draws on every run, as the standard defines this
    // generator's output.
    std::mt19937 rng(12345);
    // pcall turns a decode error into a false first result, so a rejected message does not leave
    // DoString as an exception and end the loop.
    state.DoString("function try(b) return pcall(pb.decode, 'cellars.test.Player', b) end");
    int failures = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string bytes = good;
        // Between one and four edits per round; n is drawn once, before the first edit.
        for (int k = 0, n = 1 + static_cast<int>(rng() % 4); k < n; ++k) {
            std::size_t at = rng() % bytes.size();
            switch (rng() % 3) {
                case 0: bytes[at] = static_cast<char>(rng()); break;
                // Up to eight bytes go; erase stops at the end of the string when fewer are left.
                case 1: bytes.erase(at, 1 + rng() % 8); break;
                default: bytes.insert(at, 1, static_cast<char>(rng())); break;
            }
            // An erase can remove everything, and the next edit would then take a remainder by
            // zero. The replacement is a lone varint tag with no value.
            if (bytes.empty()) bytes = "\x08";
        }
        SetGlobal("BYTES", bytes);
        // Assigning to a single name keeps only pcall's success flag and drops the table or error
        // text.
        state.DoString("OK = try(BYTES)");
        lua_getglobal(state.L(), "OK");
        failures += lua_toboolean(state.L(), -1) ? 0 : 1;
        lua_pop(state.L(), 1);
    }
    // Most mutations break the message; the point is that none crashed.
    EXPECT_GT(failures, 100);
}

TEST_F(Pb, ReflectionLoadingAndClearing) {
    // The plain flag in names:find makes the dots in type names literal instead of pattern
    // wildcards. Clearing comes last because it drops the types that the earlier checks look up;
    // after it even an empty Item cannot be encoded.
    state.DoString(R"LUA(
      local name, kind = pb.type(".cellars.test.Player")
      assert(name == "cellars.test.Player" and kind == "message", tostring(kind))
      assert(select(2, pb.type("cellars.test.Color")) == "enum")
      assert(pb.type("cellars.test.Nope") == nil)
      local names = table.concat(pb.types(), " ")
      assert(names:find("cellars.test.Item", 1, true) and names:find("cellars.legacy.Legacy.Extra", 1, true), names)
      assert(not names:find("ScoresEntry", 1, true), "map entries are not listed")
      local items = pb.field("cellars.test.Player", "items")
      assert(items.number == 10 and items.label == "repeated" and items.type == "message")
      assert(items.typeName == "cellars.test.Item" and items.map == false)
      assert(pb.field("cellars.test.Player", "scores").map == true)
      assert(pb.field("cellars.test.Player", "text").oneof == "choice")
      assert(pb.field("cellars.test.Player", "nope") == nil)
      local fields = pb.fields("cellars.test.Player")
      assert(#fields == 20 and fields[1].name == "title", "declaration order")
      assert(pb.load(SET), "loading the same set again is fine")
      pb.clear()
      assert(pb.type("cellars.test.Player") == nil)
      assert(not pcall(pb.encode, "cellars.test.Item", {}))
    )LUA");
}

TEST(PbLoadFile, ReadsThroughTheScriptLoaderAndNeverOutsideIt) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const auto root = std::filesystem::temp_directory_path() / ("pb-loadfile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "proto");
    std::filesystem::copy_file(kSetPath, root / "proto" / "game.desc", std::filesystem::copy_options::overwrite_existing);
    {
        bindings::LuaState state;
        // The loader is set before the script runs so that loadfile resolves its path against
        // root. The folder holds only the descriptor set, so require "pb" does not depend on a
        // script file there.
        state.SetLoader(std::make_shared<bindings::FolderScriptLoader>(root));
        state.DoString(R"LUA(
          local pb = require "pb"
          assert(pb.loadfile("proto/game.desc"))
          assert(pb.decode("cellars.test.Item", pb.encode("cellars.test.Item", { name = "n" })).name == "n")
          assert(not pcall(pb.loadfile, "../" .. "pb-loadfile-x/proto/game.desc"))
        )LUA");
    }
    // The block above has closed by now, so the state is gone before its files are deleted.
    std::filesystem::remove_all(root);
}

}  // namespace
