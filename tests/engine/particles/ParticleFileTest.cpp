// Reading particle files below the particle system: the property-list dictionary and the embedded
// image's base64 and gzip layers, with the faults each must refuse.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParticleFixture.h"
#include "engine/base/PropertyList.h"
#include "engine/particles/EmbeddedImage.h"

using namespace cocos2d;

namespace {

// Builds the string from the vector's own length, so zero bytes inside decoded data stay in it and
// take part in the comparison.
std::string text(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Hands the length over explicitly. For the empty document that means a length of 0, so the parser
// has to rely on the size and not on finding a terminator.
bool parse(PropertyList& list, const std::string& xml, std::string* error) {
    return list.parse(xml.data(), xml.size(), error);
}

TEST(PropertyList, ReadsEveryScalarKindOfTheTopDictionary) {
    const std::string xml = particletest::plist({
        {"real", "<real> -2.5e1 </real>"},
        {"integer", "<integer>770</integer>"},
        {"yes", "<true/>"},
        {"no", "<false/>"},
        {"name", "<string>fire.png</string>"},
        {"numberAsText", "<string>12.5</string>"},
        {"nested", "<dict><key>inner</key><real>3</real></dict>"},
        {"list", "<array><real>1</real></array>"},
        {"infinite", "<real>inf</real>"},
        {"notANumber", "<real>nan</real>"},
    });
    PropertyList list;
    std::string error;
    ASSERT_TRUE(parse(list, xml, &error)) << error;
    // Ten counts the top keys only, with both containers and both non-finite numbers included. If
    // the nested dictionary's "inner" leaked out, the size would be 11.
    EXPECT_EQ(list.size(), 10u);
    EXPECT_EQ(list.getNumber("real", 0), -25.0);
    EXPECT_EQ(list.getNumber("integer", 0), 770.0);
    // The fallback 7 is neither 1 nor 0, so a boolean that was taken for missing could not pass as
    // true or false.
    EXPECT_EQ(list.getNumber("yes", 7), 1.0);
    EXPECT_EQ(list.getNumber("no", 7), 0.0);
    EXPECT_EQ(list.getString("name"), "fire.png");
    EXPECT_EQ(list.getNumber("name", 7), 7.0) << "a string that is no number gives the fallback";
    EXPECT_EQ(list.getNumber("numberAsText", 0), 12.5);
    // A number element also reads as text, and the blanks around it in the file are gone.
    EXPECT_EQ(list.getString("real"), "-2.5e1");
    // Nested containers are present but have no value; their inner keys stay inside.
    EXPECT_TRUE(list.has("nested"));
    EXPECT_EQ(list.getNumber("nested", 7), 7.0);
    // A container gives an empty string here although the key is present, so only has() tells it
    // from a missing key.
    EXPECT_EQ(list.getString("list"), "");
    EXPECT_FALSE(list.has("inner"));
    // Non-finite numbers read as missing, so no caller computes with them.
    EXPECT_EQ(list.getNumber("infinite", 7), 7.0);
    EXPECT_EQ(list.getNumber("notANumber", 7), 7.0);
    EXPECT_EQ(list.getNumber("absent", 7), 7.0);
}

TEST(PropertyList, RefusesWhatIsNoPlistDictionary) {
    struct Case {
        const char* what;
        std::string xml;
        const char* fault;
    };
    // Each fault is a fragment looked for inside the message, so the wording around it may change
    // but these words must stay. The two "has no value" cases reach the same message by different
    // ways: the dictionary ends after the key, or a second key follows it.
    const Case cases[] = {
        {"plain text", "this is no XML at all <", "not XML"},
        {"empty file", "", "not XML"},
        {"unclosed element", "<plist><dict><key>a</key><real>1</real></plist>", "not XML"},
        {"plist of an array", "<plist version=\"1.0\"><array/></plist>", "no dictionary"},
        {"another document", "<html><body/></html>", "not a plist dictionary"},
        {"key without value", "<plist><dict><key>a</key></dict></plist>", "\"a\" has no value"},
        {"two keys in a row", "<plist><dict><key>a</key><key>b</key><real>1</real></dict></plist>",
         "\"a\" has no value"},
        {"value without key", "<plist><dict><real>1</real></dict></plist>", "<real> where a <key>"},
        {"number that is none", "<plist><dict><key>speed</key><real>fast</real></dict></plist>",
         "\"speed\" holds <real>fast</real>, not a number"},
    };
    // The list and the error text are made anew for each case, so a message left by one case
    // cannot satisfy the next.
    for (const Case& c : cases) {
        PropertyList list;
        std::string error;
        EXPECT_FALSE(parse(list, c.xml, &error)) << c.what;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.what << ": error \"" << error << "\"";
    }
    // A bare dictionary, as some tools write it, is fine.
    PropertyList list;
    std::string error;
    EXPECT_TRUE(parse(list, "<dict><key>a</key><integer>3</integer></dict>", &error)) << error;
    EXPECT_EQ(list.getNumber("a", 0), 3.0);
}

TEST(EmbeddedImage, DecodesBase64WithAndWithoutPadding) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A traced example is the last row: + is 62 and / is 63, so "+/+/" is 111110 111111 111110
    // 111111, which regroups to the bytes fb ff bf. "TWE" without padding holds 18 bits: two
    // bytes, and two spare bits that are dropped. Line breaks and blanks may stand anywhere, even
    // inside a group.
    const Case cases[] = {
        {"", ""},
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TWE", "Ma"},
        {"TQ==", "M"},
        {"TQ", "M"},
        {"TW\nFu\r\n TWE=\n", "ManMa"},
        {"+/+/", "\xfb\xff\xbf"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> out;
        std::string error;
        EXPECT_TRUE(EmbeddedImage::decodeBase64(c.in, &out, &error)) << "\"" << c.in << "\": " << error;
        EXPECT_EQ(text(out), c.out) << "\"" << c.in << "\"";
    }
    // "T" and "TWFuT" end with a single character, whose 6 bits are too few for a byte. The others
    // hold a character outside the alphabet, data after padding, or padding of the wrong length;
    // "TW-u" uses the URL variant's alphabet, which is refused too.
    for (const char* bad : {"TW@u", "T", "TWFuT", "TQ=a", "TWFu=", "TQ===", "=", "TWE==", "TW-u"}) {
        std::vector<unsigned char> out;
        std::string error;
        EXPECT_FALSE(EmbeddedImage::decodeBase64(bad, &out, &error)) << "\"" << bad << "\" decoded";
        EXPECT_NE(error.find("base64"), std::string::npos) << "\"" << bad << "\": " << error;
    }
}

TEST(EmbeddedImage, InflatesGzipAndZlibAndRefusesBrokenStreams) {
    std::string original;
    // 251 is prime, so i * 7 % 251 runs through every value from 0 to 250 before it repeats. The
    // data therefore holds zero bytes and bytes above 127.
    for (int i = 0; i < 5000; ++i)
        original += static_cast<char>(i * 7 % 251);
    const std::string packed = particletest::gzip(original);

    std::vector<unsigned char> out;
    std::string error;
    ASSERT_TRUE(EmbeddedImage::unpack(particletest::base64(packed), &out, &error)) << error;
    EXPECT_EQ(text(out), original);

    struct Case {
        const char* what;
        std::string stream;
    };
    // The corrupt stream keeps its length: 12 bytes of the original, which cover the 10-byte gzip
    // header, then 40 overwritten bytes, then the rest from offset 52. Only the compressed body is
    // damaged, so the header check alone cannot catch it.
    const Case broken[] = {
        {"empty", ""},
        {"not compressed", "just some plain bytes, no gzip header here"},
        {"truncated", packed.substr(0, packed.size() / 2)},
        {"corrupt body", packed.substr(0, 12) + std::string(40, '\x55') + packed.substr(52)},
    };
    for (const Case& c : broken) {
        const std::vector<unsigned char> in(c.stream.begin(), c.stream.end());
        EXPECT_FALSE(EmbeddedImage::inflate(in, &out, &error)) << c.what;
        // On the first pass the vector still holds the 5000 bytes unpacked above, so this also
        // proves that a failed inflate empties its output.
        EXPECT_TRUE(out.empty()) << c.what;
        EXPECT_NE(error.find("gzip"), std::string::npos) << c.what << ": " << error;
    }
}

TEST(EmbeddedImage, RefusesStreamsThatInflateBeyondTheBound) {
    // Zeros compress about a thousand to one: a few tens of kilobytes stand for more than the bound.
    const std::string bomb = particletest::gzip(std::string(EmbeddedImage::kMaxInflatedBytes + 1, '\0'));
    const std::vector<unsigned char> in(bomb.begin(), bomb.end());
    std::vector<unsigned char> out;
    std::string error;
    // Calls inflate directly, without the base64 layer. The stream is one byte over the bound, the
    // smallest excess that must be refused.
    EXPECT_FALSE(EmbeddedImage::inflate(in, &out, &error));
    EXPECT_NE(error.find("more than"), std::string::npos) << error;
}

}  // namespace
