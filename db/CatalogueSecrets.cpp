#include "CatalogueSecrets.h"

#include <cctype>
#include <cstring>

namespace kelvara::db {

namespace {

constexpr const char* kHidden = "********";

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Masks the value of every password keyword: "password = 'it''s'" in a key=value string,
// "password=…" among a URI's parameters.
void maskPasswordKeywords(std::string& text)
{
    static const std::string keyword = "password";
    for (std::size_t at = text.find(keyword); at != std::string::npos; at = text.find(keyword, at + 1)) {
        const bool startsWord = at == 0 || isSpace(text[at - 1]) || text[at - 1] == '?' || text[at - 1] == '&';
        std::size_t next = at + keyword.size();
        while (next < text.size() && isSpace(text[next]))
            ++next;
        if (!startsWord || next >= text.size() || text[next] != '=')
            continue;
        ++next;
        while (next < text.size() && isSpace(text[next]))
            ++next;
        std::size_t end = next;
        if (end < text.size() && text[end] == '\'') {
            // Quoted: a backslash escapes the next character.
            for (++end; end < text.size() && text[end] != '\''; ++end) {
                if (text[end] == '\\')
                    ++end;
            }
            end = end < text.size() ? end + 1 : text.size();
        } else {
            while (end < text.size() && !isSpace(text[end]) && text[end] != '&')
                ++end;
        }
        text.replace(next, end - next, kHidden);
    }
}

}  // namespace

std::string withoutPassword(const std::string& name)
{
    std::string shown = name;
    // scheme://user:password@host…
    const std::size_t scheme = shown.find("://");
    if (scheme != std::string::npos) {
        const std::size_t start = scheme + 3;
        const std::size_t hostEnd = shown.find_first_of("/?", start);
        const std::size_t at = shown.rfind('@', hostEnd == std::string::npos ? std::string::npos : hostEnd);
        const std::size_t colon = shown.find(':', start);
        if (at != std::string::npos && at >= start && colon < at)
            shown.replace(colon + 1, at - colon - 1, kHidden);
    }
    maskPasswordKeywords(shown);
    return shown;
}

void hidePasswordInPlace(char* argument)
{
    const std::string shown = withoutPassword(argument);
    if (shown == argument)
        return;
    const std::size_t length = std::strlen(argument);
    for (std::size_t i = 0; i < length; ++i)
        argument[i] = i < shown.size() ? shown[i] : ' ';
}

}  // namespace kelvara::db
