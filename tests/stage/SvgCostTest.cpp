/*
 * Checks the limits set on an SVG document before it is turned into art. Each case builds a small
 * document in code and passes it to svgCostProblem, which gives either nothing or a reason for
 * refusal. A refused document also goes to ShapeArt::fromSvg, which must return null and report
 * the same reason. Embedded pictures are bare headers without pixel data, so a picture that claims
 * a huge size takes only a few bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "stage/render/ShapeArt.h"
#include "stage/render/SvgCost.h"

using namespace stage;

namespace {

std::string doc(const std::string& body) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 10 10">)" +
           body + "</svg>";
}

// Each level draws the one below it ten times: 10^levels elements as drawn.
std::string useBomb(int levels) {
    // The definitions are not drawn where they stand; only the final use draws, by naming the top
    // level. Six levels thus need just 61 uses to reach a million circles.
    std::string body = R"(<defs><circle id="l0" r="1"/>)";
    for (int l = 1; l <= levels; ++l) {
        body += "<g id=\"l" + std::to_string(l) + "\">";
        for (int i = 0; i < 10; ++i) body += "<use href=\"#l" + std::to_string(l - 1) + "\"/>";
        body += "</g>";
    }
    // This use has the older xlink:href and the inner ones plain href, so the elements are counted
    // in full only if both spellings are followed.
    return doc(body + "</defs><use xlink:href=\"#l" + std::to_string(levels) + "\"/>");
}

std::string base64(const std::string& bytes) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes are packed into 24 bits and read out as four groups of six. The cast matters
        // where char is signed: a byte such as 0x89 would otherwise spread ones over the higher
        // bits. One leftover byte gives two characters and "==", two give three and "=".
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? abc[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? abc[v & 63] : '=';
    }
    return out;
}

// Most significant byte first, as PNG stores its numbers: 12000 is 0x2EE0 and becomes 00 00 2E E0.
std::string be32(unsigned v) {
    return {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
}

std::string pngHeader(unsigned w, unsigned h) {
    // The signature and the start of the IHDR chunk, whose 13 bytes are two sizes of four bytes
    // and five more. The lengths are passed to std::string because a zero byte would otherwise end
    // the text early.
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) + std::string("\x08\x06\0\0\0", 5);
}

std::string jpegHeader(unsigned w, unsigned h) {
    // This segment comes before the one with the size, so a reader has to step over it by its
    // length: 0x10 = 16 bytes, made of the length itself (2), "JFIF" (4) and ten zeros.
    std::string app0 = std::string("\xFF\xD8\xFF\xE0\x00\x10", 6) + "JFIF" + std::string(10, '\0');
    // JPEG stores the height before the width, each in two bytes, so neither may exceed 65535.
    std::string sof = std::string("\xFF\xC0\x00\x11\x08", 5) + char(h >> 8) + char(h & 0xFF) + char(w >> 8) +
                      char(w & 0xFF) + std::string(12, '\x01');
    return app0 + sof;
}

std::string image(const std::string& mime, const std::string& bytes) {
    // The picture is shown at 4 by 4 whatever its header says; the limit is on the pixels it
    // holds, not on its size in the drawing.
    return doc("<image width=\"4\" height=\"4\" href=\"data:" + mime + ";base64," + base64(bytes) + "\"/>");
}

}  // namespace

TEST(SvgCost, DocumentsThatWouldCostTooMuchAreRefusedBeforeTheyAreRead) {
    // The limit of 16777216 pixels is on the product of the sides: 20000 x 1000 makes 20 million
    // and is refused although one side is small. The small GIF is 32 by 16, as GIF stores the low
    // byte first.
    struct Case {
        const char* name;
        std::string svg;
        const char* refused;  // the start of the reason, or null when it is fine
    } cases[] = {
        {"plain art", doc(R"(<circle r="4" fill="#E60027"/>)"), nullptr},
        {"a few uses", useBomb(3), nullptr},
        {"uses that draw a million elements", useBomb(6), "it draws more than 200000 elements"},
        {"a use that reaches itself", doc(R"(<g id="a"><use href="#a"/></g>)"), nullptr},
        {"a use of nothing", doc(R"(<use href="#nowhere"/><use href="other.svg#x"/>)"), nullptr},
        {"tags inside a comment", doc("<!-- " + std::string(200001, 'x') + " <use href=\"#a\"/> -->"), nullptr},
        {"entities", "<!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\">]>" + doc("<text>&a;</text>"),
         "the document declares entities"},
        {"too many elements", doc([] {
             std::string s;
             // One element more than the limit, even before the root is counted.
             for (int i = 0; i < 100001; ++i) s += "<g/>";
             return s;
         }()),
         "more than 100000 elements"},
        {"a small PNG", image("image/png", pngHeader(64, 64)), nullptr},
        {"a huge PNG", image("image/png", pngHeader(12000, 12000)),
         "an embedded picture of 12000 x 12000 pixels, more than the limit of 16777216"},
        {"a huge JPEG", image("image/jpeg", jpegHeader(20000, 1000)), "an embedded picture of 20000 x 1000 pixels"},
        {"a small GIF", image("image/gif", std::string("GIF89a\x20\x00\x10\x00", 10)), nullptr},
        {"a huge GIF", image("image/gif", std::string("GIF89a\xFF\xFF\xFF\xFF", 10)),
         "an embedded picture of 65535 x 65535 pixels"},
        {"a picture of another kind", image("image/bmp", "BM" + std::string(40, '\0')),
         "an embedded picture that is not a PNG, JPEG or GIF"},
        {"a picture that is not base64", doc(R"(<image href="data:image/png,%89PNG"/>)"),
         "an embedded picture that is not base64 data"},
        {"a picture from a file", doc(R"(<image href="cat.png"/>)"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto why = svgCostProblem(c.svg);
        if (!c.refused) {
            EXPECT_FALSE(why) << *why;
            // Cases that pass are checked for cost alone; the bare picture headers among them are
            // not asked to decode.
            continue;
        }
        ASSERT_TRUE(why);
        // Searching from position 0 accepts a match only at the very start, so a case may leave
        // off the rest of a long reason.
        EXPECT_EQ(why->rfind(c.refused, 0), 0u) << *why;
        std::string error;
        EXPECT_EQ(ShapeArt::fromSvg(c.svg, &error), nullptr);
        EXPECT_EQ(error, "svg: " + *why);
    }
}
