#pragma once

// Word pairs that a sentence filled from a template can get wrong. The builder
// refuses narration that holds one, and the checker the text fields of a built
// volume, by this one reading of words.

#include <cctype>
#include <string>

namespace wording {

// Two words in a row that a sentence filled from a template can get wrong: the
// same word twice ("the the") or an article before an article ("a the"), with
// nothing but spaces between them. Empty when there is none. Words repeated
// with a comma between them ("up, up, up", "beep, beep") are meant; so are
// words on two lines, which a reader sees apart.
inline std::string brokenWordPair(const std::string& text) {
    auto isArticle = [](const std::string& w) { return w == "a" || w == "an" || w == "the"; };
    std::string last, lastAsWritten, word, asWritten;
    bool onlySpaces = false;  // between the last word and this one
    auto endWord = [&]() -> std::string {
        if (word.empty()) return {};
        std::string found;
        if (onlySpaces && !last.empty() && (word == last || (isArticle(word) && isArticle(last))))
            found = lastAsWritten + " " + asWritten;
        last = word, lastAsWritten = asWritten;
        word.clear(), asWritten.clear();
        onlySpaces = true;
        return found;
    };
    for (char c : text) {
        const bool letter =
            std::isalnum(static_cast<unsigned char>(c)) || c == '\'' || static_cast<unsigned char>(c) >= 0x80;
        if (letter) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            asWritten += c;
            continue;
        }
        if (std::string found = endWord(); !found.empty()) return found;
        if (c != ' ') onlySpaces = false;
    }
    return endWord();
}

}  // namespace wording
