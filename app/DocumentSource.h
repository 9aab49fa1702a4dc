#pragma once
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// A readable description of a document that `baseinfo-host new` builds (JSON, see
// app/sample/documents/README.md).
class ESourceError : public std::runtime_error {
public:
    explicit ESourceError(const std::string& message) : std::runtime_error(message) {}
};

struct TBillItemSource {
    int Kind = 1;
    std::string Code, Name, Features, Unit, IndexText;
    double Quantity = 0;
    double Total = 0;
    std::vector<TBillItemSource> Children;
};

struct TProjectSource {
    int Kind = 0;
    std::string Code, Name, Unit, IndexText;
    double Quantity = 0;
    double Total = 0;
    std::map<std::string, double> Costs;  // cost composition by field name ("TotalCost", ...)
    std::vector<TProjectSource> Children;
};

// An item value written after the template was applied; group -1: by code alone.
struct TItemValueSource {
    std::string Code;
    int Group = -1;
    std::string Value;
};

struct TDocumentSource {
    bool ProjectGroup = false;          // "kind": "group" (else "unit")
    std::string GroupFile;              // "projectGroup": the enclosing group's document
    std::map<int, std::string> Wizard;  // new-project wizard answers by query 1..20
    std::string DescriptionFile;        // "description": RTF of "BZXX", beside the source
    std::vector<TItemValueSource> Items;
    std::vector<TBillItemSource> Bill;
    std::vector<TProjectSource> Projects;

    // Throws ESourceError naming the file and what is wrong.
    static TDocumentSource Load(const std::string& path);
    static TDocumentSource Parse(const std::string& json, const std::string& name);
};

// The cost-composition fields a project may carry.
const std::vector<std::string>& ProjectCostFields();
