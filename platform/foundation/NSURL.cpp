#include "platform/foundation/NSURL.h"

#include <unistd.h>

#include <cctype>
#include <climits>

namespace {

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Percent-encodes what may not stand in a URL's path as it is.
std::string encodePath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::string_view("/-._~!$&'()*+,;=:@").find(char(c)) != std::string_view::npos) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string decodePercents(const std::string& text) {
    auto digit = [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += char(digit(text[i + 1]) * 16 + digit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

NSURL NSURL::fileURLWithPath(const std::string& path) {
    std::string absolute = path;
    if (absolute.empty() || absolute.front() != '/') {
        char cwd[PATH_MAX];
        std::string base = getcwd(cwd, sizeof cwd) ? cwd : "/";
        absolute = base + (base.back() == '/' ? "" : "/") + path;
    }
    absolute = withoutTrailingSlash(absolute);
    return NSURL("file", absolute, "file://" + encodePath(absolute));
}

std::optional<NSURL> NSURL::URLWithString(const std::string& string) {
    auto colon = string.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(string[0])))
        return std::nullopt;
    for (size_t i = 0; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(string[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    for (unsigned char c : string)
        if (c <= ' ' || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
            c == '{' || c == '|' || c == '}')
            return std::nullopt;
    std::string scheme = string.substr(0, colon);
    for (auto& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string rest = string.substr(colon + 1);
    std::string path = rest;
    if (rest.rfind("//", 0) == 0) {
        auto slash = rest.find('/', 2);
        path = slash == std::string::npos ? "" : rest.substr(slash);
    }
    path = decodePercents(path.substr(0, path.find_first_of("?#")));
    return NSURL(scheme, withoutTrailingSlash(path), string);
}

std::string NSURL::lastPathComponent() const {
    if (path_ == "/") return "/";
    auto slash = path_.rfind('/');
    return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}
