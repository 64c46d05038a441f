/*
 * Checks the byte-level code of the network layer: big-endian writing and reading, the hex dump,
 * the rotor cipher, and requests and responses built on the writer and reader. A writer is opened,
 * filled and finished, which yields the bytes; a reader must then take the values in the order
 * they were written, since nothing in the stream marks their types. Expected bytes are spelled
 * out, so a matching mistake in writer and reader cannot pass. Response types sit in a shared
 * registry, so the test that registers one removes it at its end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/net/BaseRequest.h"
#include "shell/net/BaseResponse.h"
#include "shell/net/Binutils.h"
#include "shell/net/Enigma.h"
#include "shell/net/LuaBitConverterHelper.h"
#include "shell/net/ResponseFactory.h"
#include "testkit/LogCapture.h"

namespace {

using Bytes = std::vector<std::byte>;
using H = LuaBitConverterHelper;

Bytes Of(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(std::byte(v));
    return out;
}

}  // namespace

TEST(LuaBitConverterHelperTest, WritesBigEndianValuesAsPeersExpect) {
    struct Case {
        const char* name;
        void (*write)(H::Writer&);
        Bytes expected;
    };
    // -2 is FF FF FF FE in two's complement, and 1.0f is 3F 80 00 00 in IEEE 754. A string has no
    // length in front and ends with a 0 byte, so the empty string takes one byte.
    const std::vector<Case> cases = {
        {"int32", [](H::Writer& w) { H::WriteInt32(w, -2); }, Of({0xFF, 0xFF, 0xFF, 0xFE})},
        {"int16 takes four bytes", [](H::Writer& w) { H::WriteInt16(w, 1); }, Of({0, 0, 0, 1})},
        {"int64", [](H::Writer& w) { H::WriteInt64(w, 0x0102030405060708); }, Of({1, 2, 3, 4, 5, 6, 7, 8})},
        {"byte", [](H::Writer& w) { H::WriteByte(w, 0xAB); }, Of({0xAB})},
        {"float", [](H::Writer& w) { H::WriteFloat(w, 1.0f); }, Of({0x3F, 0x80, 0, 0})},
        {"bools", [](H::Writer& w) { H::WriteBool(w, true); H::WriteBool(w, false); }, Of({1, 0})},
        {"string", [](H::Writer& w) { H::WriteString(w, "abc"); }, Of({0x61, 0x62, 0x63, 0})},
        {"empty string", [](H::Writer& w) { H::WriteString(w, ""); }, Of({0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        H::Writer w = H::OpenWrite();
        c.write(w);
        EXPECT_EQ(H::FinishWrite(w), c.expected);
        EXPECT_THROW(H::WriteByte(w, 1), std::logic_error);  // finished
    }
}

TEST(LuaBitConverterHelperTest, ReadsBackWhatWasWrittenAndStopsAtTheEnd) {
    H::Writer w = H::OpenWrite();
    H::WriteInt32(w, -123456);
    H::WriteFloat(w, 2.5f);
    H::WriteBool(w, true);
    H::WriteString(w, "h\xC3\xA9llo");
    H::WriteInt32(w, 7);
    const Bytes bytes = H::FinishWrite(w);

    H::Reader r = H::OpenReader(bytes);
    EXPECT_EQ(H::ReadInt32(r), -123456);
    EXPECT_FLOAT_EQ(H::ReadFloat(r), 2.5f);
    EXPECT_TRUE(H::ReadBool(r));
    EXPECT_EQ(H::ReadString(r), "h\xC3\xA9llo");
    EXPECT_EQ(r.position, bytes.size() - 4);  // after the 0 byte
    // Seek counts from the current position. 20 bytes were written and 16 read, so 4 more lands
    // exactly on the end, which is allowed; one further, or 100 back, throws. The refused calls
    // leave the position alone, as the step of -4 and the 7 it leads to show.
    H::Seek(r, 4);  // to the end
    EXPECT_THROW(H::ReadInt32(r), EndOfStreamError);
    EXPECT_THROW(H::Seek(r, 1), EndOfStreamError);
    EXPECT_THROW(H::Seek(r, -100), EndOfStreamError);
    H::Seek(r, -4);
    EXPECT_EQ(H::ReadInt32(r), 7);

    H::Reader i64 = H::OpenReader(Of({0, 0, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(H::ReadInt64(i64), 256.0f);
    H::Reader unterminated = H::OpenReader(Of({'a', 'b'}));
    EXPECT_THROW(H::ReadString(unterminated), EndOfStreamError);
    H::FinishRead(i64);
    EXPECT_THROW(H::ReadBool(i64), std::logic_error);
}

TEST(BinutilsTest, HexDumpLaysOutOffsetDigitsAndCharacters) {
    const std::string line = Binutils::HexDump(Of({0x41, 0x0A}), 16);
    std::string expected = "00000000   41 0A";
    // The character column starts at 62: 8 offset digits and 3 blanks, 16 slots of 3 characters, 1
    // extra blank before slot 8, and 2 more blanks.
    expected.resize(62, ' ');
    expected += "A\xC2\xB7";  // 'A' and a middle dot
    expected.append(14, ' ');
    expected += '\n';
    EXPECT_EQ(line, expected);
    EXPECT_EQ(Binutils::HexDump(std::nullopt, 16), "<null>");
    EXPECT_EQ(Binutils::HexDump(Bytes{}, 16), "");
    EXPECT_THROW(Binutils::HexDump(Of({1}), 0), std::invalid_argument);
}

TEST(BinutilsTest, HexDumpGroupsEightAndKeepsEveryLineTheSameWidth) {
    Bytes data(20);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::byte(0x20 + i);
    data[19] = std::byte{0xE9};  // code point U+00E9 in the character column
    const std::string dump = Binutils::HexDump(data, 16);
    const auto firstBreak = dump.find('\n');
    const std::string first = dump.substr(0, firstBreak);
    // Leaves out the line break at the end of the dump as well as the first one.
    const std::string second = dump.substr(firstBreak + 1, dump.size() - firstBreak - 2);
    EXPECT_EQ(first.substr(0, 11 + 24), "00000000   20 21 22 23 24 25 26 27 ");
    EXPECT_EQ(first.substr(35, 24), " 28 29 2A 2B 2C 2D 2E 2F");  // extra blank before slot 8
    EXPECT_EQ(first.substr(62), " !\"#$%&'()*+,-./");
    EXPECT_EQ(second.substr(0, 23), "00000010   30 31 32 E9 ");
    EXPECT_EQ(second.substr(62, 5), "012\xC3\xA9");
    // Same width in characters: the two-byte character counts once.
    EXPECT_EQ(first.size(), 78u);
    EXPECT_EQ(second.size(), 79u);

    // With 2 slots there is no extra middle blank, so the characters start at 11 + 6 + 2 = 19, and
    // the missing second byte is padded in both columns.
    const std::string narrow = Binutils::HexDump(std::string_view("ABC"), 2);
    EXPECT_EQ(narrow, "00000000   41 42   AB\n00000002   43      C \n");
}

TEST(EnigmaTest, RotorsArePermutationsWithCheckedInverses) {
    const Enigma::Rotors& r = Enigma::Tables();
    const std::pair<const Enigma::Table*, const Enigma::Table*> rotors[] = {
        {&r.firstRotator, &r.firstInverseRotator},
        {&r.secondRotator, &r.secondInverseRotator},
        {&r.thirdRotator, &r.thirdInverseRotator}};
    // Checking both directions for all 256 values shows that each table is a permutation; if two
    // values shared an output, decryption could not tell them apart.
    for (const auto& [rotor, inverse] : rotors) {
        for (int v = 0; v < 256; ++v) {
            const auto u = static_cast<std::uint8_t>(v);
            ASSERT_EQ((*rotor)[(*inverse)[u]], u);
            ASSERT_EQ((*inverse)[(*rotor)[u]], u);
        }
    }
    EXPECT_NE(r.firstRotator, r.secondRotator);
    EXPECT_NE(r.secondRotator, r.thirdRotator);
}

TEST(EnigmaTest, DecryptUndoesEncryptAcrossRotorTurnsAndPieces) {
    // Some starts sit just before a carry: 255 reaches 256 after one byte and 65530 reaches 65536
    // after six. From 0x7FFFFF00 the position runs past the signed 32-bit maximum and wraps to
    // -2147413904, which is why the expected value below is added up as unsigned.
    for (const std::int32_t start : {0, 255, 65530, -1, 0x7FFFFF00}) {
        SCOPED_TRACE(start);
        Bytes plain(70000);
        for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = std::byte(i * 7 % 251);
        Bytes whole = plain;
        Enigma(start).Encrypt(whole);
        EXPECT_NE(whole, plain);

        Bytes pieces = plain;
        Enigma split(start);
        // The position carries over between calls, so the second piece continues where the first
        // stopped and the split does not show in the result.
        split.Encrypt(std::span(pieces).first(1000));
        split.Encrypt(std::span(pieces).subspan(1000));
        EXPECT_EQ(pieces, whole);

        Enigma back(start);
        back.Decrypt(whole);
        EXPECT_EQ(whole, plain);
        EXPECT_EQ(back.Position(), static_cast<std::int32_t>(static_cast<std::uint32_t>(start) + 70000u));
    }
    Enigma e(42);
    Bytes empty;
    EXPECT_TRUE(e.Encrypt(empty).empty());
    EXPECT_EQ(e.Position(), 42);
}

namespace {

struct PingRequest : BaseRequest {
    std::int32_t GetReqType() const override { return 11; }
    void WriteData(LuaBitConverterHelper::Writer& w) const override {
        LuaBitConverterHelper::WriteInt32(w, 5);
        _WriteString(w, "");
        _WriteString(w, "hi");
    }
};

struct PingResponse : BaseResponse {
    std::int32_t value = 0;
    std::string empty, text;
    // Must read in the order PingRequest writes, as the bytes carry no field marks.
    void Read(LuaBitConverterHelper::Reader& br) override {
        value = LuaBitConverterHelper::ReadInt32(br);
        empty = _ReadString(br);
        text = _ReadString(br);
    }
};

}  // namespace

TEST(RequestResponseTest, ARegisteredResponseReadsWhatARequestWrote) {
    ResponseFactory::Register<PingResponse>(11);
    PingRequest request;
    LuaBitConverterHelper::Writer w = LuaBitConverterHelper::OpenWrite();
    request.WriteData(w);
    const Bytes bytes = LuaBitConverterHelper::FinishWrite(w);
    EXPECT_EQ(bytes, Of({0, 0, 0, 5, 0, 'h', 'i', 0}));

    auto response = ResponseFactory::CreateResponse(request.GetReqType());
    ASSERT_NE(response, nullptr);
    LuaBitConverterHelper::Reader r = LuaBitConverterHelper::OpenReader(bytes);
    response->Read(r);
    // The factory hands back the base type; the cast shows that it made the type registered for
    // 11.
    auto* ping = dynamic_cast<PingResponse*>(response.get());
    ASSERT_NE(ping, nullptr);
    EXPECT_EQ(ping->value, 5);
    EXPECT_EQ(ping->empty, "");
    EXPECT_EQ(ping->text, "hi");
    ResponseFactory::Unregister(11);
}

TEST(RequestResponseTest, AnUnregisteredTypeLogsOneErrorAndGivesNothing) {
    testkit::LogCapture log;
    EXPECT_EQ(ResponseFactory::CreateResponse(404), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error, "Response type 404 not found"), 1);
    // No second message of another kind may come with the error.
    EXPECT_EQ(log.Entries().size(), 1u);
}
