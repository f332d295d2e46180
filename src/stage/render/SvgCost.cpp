/*
 * Estimates what drawing an SVG would cost from its text alone, without a full XML parse.
 * svgCostProblem scans the tags once into a flat list of elements linked by index, plus a table of
 * ids, and refuses entity declarations, too many elements or oversized embedded pictures as it
 * meets them. It then walks that tree with its own stack, following use elements to their targets,
 * to count the elements as drawn. Picture sizes come from the header bytes of the decoded data.
 * svgImageFiles is a separate scan that shares the tag and attribute helpers.
 */
#include "stage/render/SvgCost.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace stage {

namespace {

// Children are indexes into the element list, so they stay valid while the list grows. A use
// target stays an id until the count, because the element it names may come later in the text.
struct Element {
    std::vector<std::size_t> children;
    std::string useTarget;  // the id a <use> draws, without its '#'
};

// The value of an attribute of a start tag's text, or nothing.
std::optional<std::string> attribute(const std::string& tag, const std::string& name) {
    // Only a whole attribute name counts. Looking for id in: rect grid="1" id="a", the hit inside
    // grid is passed over because an r stands before it, and the result is a.
    for (std::size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
        // The colon lets href also match xlink:href.
        const bool startsWord = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\n' ||
                                           tag[at - 1] == '\r' || tag[at - 1] == ':');
        if (!startsWord) continue;
        std::size_t q = at + name.size();
        while (q < tag.size() && (tag[q] == ' ' || tag[q] == '\t' || tag[q] == '\n' || tag[q] == '\r')) ++q;
        if (q >= tag.size() || tag[q] != '=') continue;
        ++q;
        while (q < tag.size() && (tag[q] == ' ' || tag[q] == '\t' || tag[q] == '\n' || tag[q] == '\r')) ++q;
        if (q >= tag.size() || (tag[q] != '"' && tag[q] != '\'')) continue;
        const std::size_t close = tag.find(tag[q], q + 1);
        if (close == std::string::npos) return std::nullopt;
        return tag.substr(q + 1, close - q - 1);
    }
    return std::nullopt;
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    // The URL-safe alphabet is accepted too: - counts as + and _ as /.
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

// Collects 6 bits per character and emits a byte whenever 8 are waiting. For "TWFu", T (19) and W
// (22) make 12 bits, of which the upper 8 are 77, or M; the other 4 wait for the next character.
std::string fromBase64(const std::string& text) {
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const int v = base64Value(c);
        if (v < 0) continue;  // padding and white space
        // Old bits fall off the top of the unsigned value, which does no harm: only the lowest
        // count bits are still to be used.
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// Where char is signed, a byte of 0xFF would become a huge number without the cast, and the marker
// tests below would fail.
unsigned byteAt(const std::string& s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// The width and height of a PNG, JPEG or GIF, or nothing.
std::optional<std::pair<std::size_t, std::size_t>> pictureSize(const std::string& b) {
    // The 24 bytes cover the signature, the first chunk's length and type, and its width and
    // height, 4 bytes each with the highest first.
    if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        auto be32 = [&](std::size_t i) {
            return std::size_t(byteAt(b, i)) << 24 | std::size_t(byteAt(b, i + 1)) << 16 |
                   std::size_t(byteAt(b, i + 2)) << 8 | std::size_t(byteAt(b, i + 3));
        };
        return std::make_pair(be32(16), be32(20));
    }
    // GIF stores the low byte first: 0x40 0x01 is 64 + 256 = 320.
    if (b.size() >= 10 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0))
        return std::make_pair(std::size_t(byteAt(b, 6) | byteAt(b, 7) << 8),
                              std::size_t(byteAt(b, 8) | byteAt(b, 9) << 8));
    if (b.size() >= 4 && byteAt(b, 0) == 0xFF && byteAt(b, 1) == 0xD8) {
        // Steps from segment to segment after the two opening bytes until a frame header gives the
        // size.
        std::size_t i = 2;
        while (i + 9 < b.size()) {
            if (byteAt(b, i) != 0xFF) return std::nullopt;
            const unsigned marker = byteAt(b, i + 1);
            const std::size_t length = std::size_t(byteAt(b, i + 2)) << 8 | byteAt(b, i + 3);
            // C4, C8 and CC lie within the range of frame markers but do not introduce a frame.
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            // A frame header holds the height before the width, so the two are read in swapped
            // order to return width first.
            if (frame)
                return std::make_pair(std::size_t(byteAt(b, i + 7)) << 8 | byteAt(b, i + 8),
                                      std::size_t(byteAt(b, i + 5)) << 8 | byteAt(b, i + 6));
            // The length counts its own two bytes but not the two marker bytes, hence the 2 added
            // below: a length of 16 moves on by 18.
            if (length < 2) return std::nullopt;
            i += 2 + length;
        }
    }
    return std::nullopt;
}

std::optional<std::string> imageProblem(const std::string& href) {
    if (href.rfind("data:", 0) != 0) return std::nullopt;  // not drawn at all: nothing to cost
    const std::size_t comma = href.find(',');
    if (comma == std::string::npos || href.substr(0, comma).find(";base64") == std::string::npos)
        return "an embedded picture that is not base64 data";
    const auto size = pictureSize(fromBase64(href.substr(comma + 1)));
    if (!size) return "an embedded picture that is not a PNG, JPEG or GIF";
    // A picture of exactly 4096 x 4096 still passes; 4097 x 4096 does not.
    if (size->first * size->second > svg_limits::MaxImagePixels)
        return "an embedded picture of " + std::to_string(size->first) + " x " + std::to_string(size->second) +
               " pixels, more than the limit of " + std::to_string(svg_limits::MaxImagePixels);
    return std::nullopt;
}

bool isImage(const std::string& name) { return name == "image" || name == "svg:image"; }

// The slash ends a name too, so "circle/" gives circle. An end tag gives an empty name.
std::string tagName(const std::string& tag) { return tag.substr(0, tag.find_first_of(" \t\r\n/")); }

}  // namespace

std::vector<std::string> svgImageFiles(const std::string& svg) {
    std::vector<std::string> out;
    for (std::size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
        const std::size_t end = svg.find('>', at);
        if (end == std::string::npos) break;
        const std::string tag = svg.substr(at + 1, end - at - 1);
        if (!isImage(tagName(tag))) continue;
        // Names come out in document order, and a file used by two images is listed twice.
        if (auto href = attribute(tag, "href"); href && href->rfind("data:", 0) != 0) out.push_back(*href);
    }
    return out;
}

std::optional<std::string> svgCostProblem(const std::string& svg) {
    std::vector<Element> elements{Element{}};  // 0: the document around the root
    std::unordered_map<std::string, std::size_t> ids;
    // Indexes of the elements whose end tag has not come yet; the last one is the parent of the
    // next element.
    std::vector<std::size_t> open{0};
    for (std::size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
        if (svg.compare(at, 4, "<!--") == 0) {
            at = svg.find("-->", at);
            if (at == std::string::npos) break;
            continue;
        }
        if (svg.compare(at, 9, "<![CDATA[") == 0) {
            at = svg.find("]]>", at);
            if (at == std::string::npos) break;
            continue;
        }
        if (svg.compare(at, 9, "<!ENTITY ") == 0 || svg.compare(at, 8, "<!ENTITY") == 0)
            return "the document declares entities";
        // Skips only the opening of a declaration, not its whole body, so that entities declared
        // inside a DOCTYPE are still met by the test above.
        if (svg.compare(at, 2, "<!") == 0 || svg.compare(at, 2, "<?") == 0) continue;
        const std::size_t end = svg.find('>', at);
        if (end == std::string::npos) break;
        if (svg[at + 1] == '/') {
            // Entry 0 is never popped, so surplus end tags cannot leave open.back() without an
            // element.
            if (open.size() > 1) open.pop_back();
            at = end;
            continue;
        }
        const std::string tag = svg.substr(at + 1, end - at - 1);
        // Entry 0 is not a real element, so a size of MaxElements + 1 means the limit is already
        // used up and this tag would exceed it.
        if (elements.size() > svg_limits::MaxElements)
            return "more than " + std::to_string(svg_limits::MaxElements) + " elements";
        const std::size_t self = elements.size();
        elements.emplace_back();
        elements[open.back()].children.push_back(self);
        const std::string name = tagName(tag);
        // With duplicate ids the first element keeps the id, as emplace does not overwrite.
        if (auto id = attribute(tag, "id")) ids.emplace(*id, self);
        if (name == "use" || name == "svg:use") {
            auto href = attribute(tag, "href");
            if (href && !href->empty() && href->front() == '#') elements[self].useTarget = href->substr(1);
        }
        if (isImage(name)) {
            if (auto href = attribute(tag, "href"))
                if (auto why = imageProblem(*href)) return why;
        }
        if (tag.empty() || tag.back() != '/') open.push_back(self);
        at = end;
    }

    // Elements as drawn: each counts itself, its children and what its <use>
    // draws. A <use> that reaches itself draws nothing (the library refuses it).
    constexpr std::uint64_t Cap = std::uint64_t(1) << 40;
    // Finished counts are reused, so shared content is walked once however often it is drawn. A
    // group with one circle counts 2; a group with two uses of it counts 1 + 2 x (1 + 2) = 7.
    std::vector<std::uint64_t> drawn(elements.size(), 0);
    std::vector<char> state(elements.size(), 0);  // 0 new, 1 counting, 2 counted
    struct Frame {
        std::size_t element;
        std::size_t next;  // the next child to count; children.size() stands for the use target
    };
    std::vector<Frame> stack{{0, 0}};
    state[0] = 1;
    drawn[0] = 1;
    while (!stack.empty()) {
        Frame& f = stack.back();
        const Element& e = elements[f.element];
        std::optional<std::size_t> child;
        if (f.next < e.children.size()) {
            child = e.children[f.next];
        } else if (f.next == e.children.size() && !e.useTarget.empty()) {
            // An unknown id leaves child empty; the step is still taken, and the next round
            // finishes the element.
            if (auto it = ids.find(e.useTarget); it != ids.end()) child = it->second;
        } else {
            state[f.element] = 2;
            const std::uint64_t total = drawn[f.element];
            stack.pop_back();
            if (!stack.empty()) {
                std::uint64_t& parent = drawn[stack.back().element];
                // Nested uses can double the count at each level; the cap keeps the sum from
                // wrapping round to a small number.
                parent = std::min(Cap, parent + total);
            }
            continue;
        }
        // Must come before the push below, which can move the frames and leave f dangling.
        ++f.next;
        if (!child) continue;
        if (state[*child] == 2) {
            drawn[f.element] = std::min(Cap, drawn[f.element] + drawn[*child]);
        } else if (state[*child] == 0) {
            // The new element's total reaches its parent when its frame is popped, whether it was
            // entered as a child or through a use.
            state[*child] = 1;
            drawn[*child] = 1;
            stack.push_back({*child, 0});
        }
        if (drawn[0] > svg_limits::MaxDrawnElements) break;
    }
    std::uint64_t total = 0;
    // Counts left unfinished by the early break are included.
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (state[i] != 0) total = std::max(total, drawn[i]);
    if (total > svg_limits::MaxDrawnElements)
        return "it draws more than " + std::to_string(svg_limits::MaxDrawnElements) + " elements (through <use>)";
    return std::nullopt;
}

}  // namespace stage
