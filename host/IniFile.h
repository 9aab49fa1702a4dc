#pragma once
#include <map>
#include <string>
#include <vector>

#include "host/HostApi.h"

// A read-only INI file. Section and key names match in any letter case; a missing
// file reads as empty. Values are texts as stored (UTF-8 expected; a UTF-8 BOM is
// skipped, and GBK bytes are converted to UTF-8 when the text is not valid UTF-8).
class HOST_API TIniFile {
public:
    explicit TIniFile(const std::string& path);
    bool Loaded() const { return IsLoaded; }
    bool SectionExists(const std::string& section) const;
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // A missing key or a value that is not an integer gives the default.
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    std::vector<std::string> ReadSection(const std::string& section) const;  // key names

private:
    static std::string Fold(const std::string& text);
    bool IsLoaded = false;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> Sections;
};
