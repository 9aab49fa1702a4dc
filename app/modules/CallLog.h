#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One call that reached a stand-in module (or the document registry, id 0).
struct TCallRecord {
    int32_t ModuleId = 0;
    std::string Operation;
    std::string Arguments;  // as the call passed them, already formatted
    bool operator==(const TCallRecord&) const = default;
};

// The calls the stand-in modules received, in order, so a run can show what the
// basic-information module passed on ("module 120 received SetRegionClass(2)").
class TCallLog {
public:
    static constexpr int32_t DocumentRegistry = 0;

    void Add(int32_t moduleId, std::string operation, std::string arguments = {});
    const std::vector<TCallRecord>& Records() const { return Calls; }
    // The calls of one module, in order.
    std::vector<TCallRecord> Of(int32_t moduleId) const;
    bool Has(int32_t moduleId, const std::string& operation, const std::string& arguments) const;
    void Clear() { Calls.clear(); }

    static std::string Line(const TCallRecord& call);
    // Every call, one line each.
    std::string Text() const;

private:
    std::vector<TCallRecord> Calls;
};

// A text argument as the log shows it.
std::string QuoteArgument(const std::string& text);
