/*
 * Checks the blob codec from both sides. The writers must give fixed bytes: a little-endian 4-byte
 * int, and a string as a 4-byte length followed by its text XORed with the key's low byte. The
 * pointer readers and the bounded BlobReader must agree on one written stream. Damaged input must
 * be refused without touching the caller's output. BlobWriter, and BlobReader after a failed read,
 * must stay failed once they fail.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lib/persistence/blob.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(BlobCodec, GoldenBytes) {
    struct Case {
        const char* name;
        Bytes expected;
        // Each case's lambda captures nothing, so it converts to this plain function pointer; the
        // pointer returns the count of bytes written.
        int (*write)(uint8_t*);
    };
    const Case cases[] = {
        {"int 1", {1, 0, 0, 0}, [](uint8_t* p) { return WriteBlobInt(p, 1); }},
        {"int -2", {0xFE, 0xFF, 0xFF, 0xFF}, [](uint8_t* p) { return WriteBlobInt(p, -2); }},
        {"int 0x12345678", {0x78, 0x56, 0x34, 0x12}, [](uint8_t* p) { return WriteBlobInt(p, 0x12345678); }},
        {"empty string", {0, 0, 0, 0}, [](uint8_t* p) { return WriteBlobString(p, "", 0x5A); }},
        {"plain string", {3, 0, 0, 0, 'a', 'b', 'c'}, [](uint8_t* p) { return WriteBlobString(p, "abc", 0); }},
        {"keyed string", {2, 0, 0, 0, 'h' ^ 0x21, 'i' ^ 0x21},
         [](uint8_t* p) { return WriteBlobString(p, "hi", 0x121); }},  // only the low byte counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 0xCC filler shows both the bytes written and any byte stored past them.
        Bytes buf(32, 0xCC);
        EXPECT_EQ(c.write(buf.data()), static_cast<int>(c.expected.size()));
        EXPECT_EQ(Bytes(buf.begin(), buf.begin() + c.expected.size()), c.expected);
        EXPECT_EQ(buf[c.expected.size()], 0xCC) << "wrote past its bytes";
    }
}

TEST(BlobCodec, PlainAndBoundedReadersAgree) {
    Bytes buf(64);
    int off = 0;
    off += WriteBlobInt(buf.data() + off, -7);
    // An empty string writes only its zero length, so the key changes nothing here.
    off += WriteBlobString(buf.data() + off, "", 9);
    off += WriteBlobString(buf.data() + off, "Camera 1", 0x33);

    int v = 0;
    char text[32];
    // Each reader returns the bytes it consumed, so summing them walks the stream exactly as the
    // writers' offsets did.
    int r = ReadBlobInt(buf.data(), &v);
    EXPECT_EQ(v, -7);
    r += ReadBlobString(buf.data() + r, text, 9);
    EXPECT_STREQ(text, "");
    r += ReadBlobString(buf.data() + r, text, 0x33);
    EXPECT_STREQ(text, "Camera 1");
    EXPECT_EQ(r, off);

    BlobReader reader(buf.data(), static_cast<size_t>(off));
    std::string s1, s2;
    ASSERT_TRUE(reader.ReadInt(v));
    ASSERT_TRUE(reader.ReadString(s1, 255, 9));
    ASSERT_TRUE(reader.ReadString(s2, 255, 0x33));
    EXPECT_EQ(v, -7);
    EXPECT_EQ(s1, "");
    EXPECT_EQ(s2, "Camera 1");
    EXPECT_EQ(reader.offset(), static_cast<size_t>(off));

    // The wrong key gives other bytes; key 0 stores the text as it is.
    BlobReader wrongKey(buf.data() + 8, static_cast<size_t>(off - 8));
    // Offset 8 skips the int (4 bytes) and the empty string's length (4 bytes), landing on the
    // "Camera 1" record.
    ASSERT_TRUE(wrongKey.ReadString(s2, 255, 0x34));
    EXPECT_NE(s2, "Camera 1");
}

TEST(BlobCodec, DamagedBlobsAreRefused) {
    // Each case: the bytes, and what the reader is asked to read.
    struct Case {
        const char* name;
        Bytes data;
        size_t maxLen;
    };
    const Case cases[] = {
        {"no bytes", {}, 255},
        {"short length", {5, 0, 0}, 255},
        {"length past the data", {5, 0, 0, 0, 'a', 'b'}, 255},
        {"huge length", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}, 255},
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, 255},
        {"longer than the caller's buffer", {4, 0, 0, 0, 'a', 'b', 'c', 'd'}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlobReader reader(c.data.data(), c.data.size());
        std::string s = "unchanged";
        // Every case must fail, whether from a short read, a bad length or a length above maxLen,
        // and must leave the string as it was.
        EXPECT_FALSE(reader.ReadString(s, c.maxLen));
        EXPECT_FALSE(reader.ok());
        EXPECT_EQ(s, "unchanged");
        char fixed[4] = "xyz";
        BlobReader again(c.data.data(), c.data.size());
        // The char-array overload is given maxLen + 1 for the three-byte case, room for the text
        // and its terminator; otherwise it gets all four bytes of the array.
        EXPECT_FALSE(again.ReadString(fixed, c.maxLen < 4 ? c.maxLen + 1 : 4));
        int v = 0;
        EXPECT_FALSE(reader.ReadInt(v)) << "a failed reader stays failed";
    }
}

TEST(BlobCodec, RangeChecksAndWriterCapacity) {
    Bytes buf(8);
    BlobWriter w(buf.data(), buf.size());
    EXPECT_TRUE(w.WriteInt(9));
    // The string needs 4 length bytes plus 4 text bytes, but only 4 of the 8 remain after the int.
    EXPECT_FALSE(w.WriteString("long", 0)) << "8 bytes do not fit in 4";
    EXPECT_FALSE(w.WriteInt(1)) << "a failed writer stays failed";
    EXPECT_EQ(w.offset(), 4u);

    BlobReader r(buf.data(), 4);
    int v = 0;
    // The stored 9 lies outside 1..8, so the read is refused and v keeps its 0.
    EXPECT_FALSE(r.ReadIntInRange(v, 1, 8));
    EXPECT_EQ(v, 0);
    BlobReader r2(buf.data(), 4);
    EXPECT_TRUE(r2.ReadIntInRange(v, 1, 9));
    EXPECT_EQ(v, 9);
}

}  // namespace
