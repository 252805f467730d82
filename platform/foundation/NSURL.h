#pragma once
// A URL: a file URL made from a path, or one parsed from a string ("https://..."). Only what the
// system asks of it: the path, its last component, the string form.
#include <optional>
#include <string>

class NSURL {
public:
    // A file URL for the path (made absolute against the working directory when relative).
    static NSURL fileURLWithPath(const std::string& path);
    // nullopt for a string that is no URL (no scheme, or characters a URL cannot hold).
    static std::optional<NSURL> URLWithString(const std::string& string);

    bool isFileURL() const { return scheme_ == "file"; }
    const std::string& scheme() const { return scheme_; }
    // The path: for a file URL the file system path, trailing slash removed.
    const std::string& path() const { return path_; }
    std::string lastPathComponent() const;
    const std::string& absoluteString() const { return string_; }

    bool operator==(const NSURL&) const = default;

private:
    NSURL(std::string scheme, std::string path, std::string string)
        : scheme_(std::move(scheme)), path_(std::move(path)), string_(std::move(string)) {}
    std::string scheme_;
    std::string path_;
    std::string string_;
};
