#pragma once
#include <string>
#include <utility>
#include <vector>

// One JSON document written as it is built: texts go out as stored (UTF-8), with the
// characters JSON requires escaped and each byte that is not part of valid UTF-8 as U+FFFD. Keys
// and values alternate in objects; the writer puts the commas and colons.
class TJsonWriter {
public:
    TJsonWriter& BeginObject();
    TJsonWriter& EndObject();
    TJsonWriter& BeginArray();
    TJsonWriter& EndArray();
    TJsonWriter& Key(const std::string& key);
    TJsonWriter& String(const std::string& value);
    TJsonWriter& Integer(long long value);
    TJsonWriter& Bool(bool value);
    TJsonWriter& Null();
    // The document with a final line feed.
    std::string Text() const { return Out + "\n"; }
    // What was written so far, handed out and no longer kept, so that a long document goes
    // out as it is built; Text() then gives the rest.
    std::string Take() { return std::exchange(Out, {}); }

    static std::string Quoted(const std::string& text);

private:
    void beforeValue();
    std::string Out;
    // Per open object or array: whether it holds an element yet.
    std::vector<bool> Filled;
    bool AfterKey = false;
};
