/*
 * Turns a JSON text into a TDocumentSource and stops at the first problem with an ESourceError
 * that names the source and the place in it. Load reads the file under a size limit, hands the
 * bytes to Parse and then resolves the description file's name against the source's folder; Parse
 * alone leaves that name as written. Parse checks the syntax first, then the faults Qt's parser
 * passes over, and then walks the root object through a Reader. Bill items and projects are read
 * by recursion, with a path text that grows at each level so that a message points at the exact
 * element.
 */
#include "app/DocumentSource.h"

#include <filesystem>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>

#include "app/InputFile.h"
#include "app/JsonScan.h"

namespace fs = std::filesystem;

namespace {

// Bounds the recursion of billItem and project, so that a deeply nested text cannot use up the
// stack. Top-level elements count as depth 1: 64 levels pass, the 65th is refused.
constexpr int MaxDepth = 64;

std::string text(const QString& s) {
    return s.toStdString();
}

// Typed access to JSON objects: an absent key gives a default, while a key that is there with the
// wrong type, JSON null included, ends the reading through fail. The name for messages is its one
// piece of state, so its methods may be called in any order.
class Reader {
public:
    explicit Reader(std::string name) : Name(std::move(name)) {}

    // Does not return, which lets callers use the value right after a check. With the name a.json
    // a message reads: a.json: bill[0]: "name" is missing.
    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw ESourceError(Name + ": " + where + ": " + what);
    }

    // Unknown keys are refused, so a misspelt key does not vanish silently.
    void onlyKeys(const QJsonObject& object, const std::string& where,
                  std::initializer_list<const char*> keys) const {
        for (const QString& key : object.keys()) {
            if (key.startsWith('_')) continue;  // comments
            const bool known = std::any_of(keys.begin(), keys.end(),
                                           [&](const char* k) { return key == QLatin1String(k); });
            if (!known) fail(where, "unknown key \"" + text(key) + "\"");
        }
    }

    // An absent optional key and an empty text give the same result. A required key must be there
    // but may still hold an empty text; a caller that needs more tests for it, as Parse does with
    // an item's code.
    std::string string(const QJsonObject& object, const char* key, const std::string& where,
                       bool required = false) const {
        const QJsonValue value = object.value(key);
        if (value.isUndefined()) {
            if (required) fail(where, std::string("\"") + key + "\" is missing");
            return {};
        }
        if (!value.isString()) fail(where, std::string("\"") + key + "\" must be a text");
        return text(value.toString());
    }

    // An absent key counts as 0. A number written as a text, such as "12", is refused rather than
    // converted.
    double number(const QJsonObject& object, const char* key, const std::string& where) const {
        const QJsonValue value = object.value(key);
        if (value.isUndefined()) return 0;
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            fail(where, std::string("\"") + key + "\" must be a number");
        return value.toDouble();
    }

    int integer(const QJsonObject& object, const char* key, const std::string& where,
                int defaultValue) const {
        const QJsonValue value = object.value(key);
        if (value.isUndefined()) return defaultValue;
        const double d = value.toDouble(0.5);
        // A whole number passes however it is written: 3.0 becomes 3, while 2.5 differs from its
        // floor 2 and is refused. The bound of 1e9 lies below the largest 32-bit int, 2147483647,
        // so the cast below cannot overflow.
        if (!value.isDouble() || d != std::floor(d) || std::fabs(d) > 1e9)
            fail(where, std::string("\"") + key + "\" must be an integer");
        return static_cast<int>(d);
    }

    // An absent list comes back empty, so the callers' loops simply do not run.
    QJsonArray array(const QJsonObject& object, const char* key, const std::string& where) const {
        const QJsonValue value = object.value(key);
        if (value.isUndefined()) return {};
        if (!value.isArray()) fail(where, std::string("\"") + key + "\" must be a list");
        return value.toArray();
    }

    QJsonObject element(const QJsonValue& value, const std::string& where) const {
        if (!value.isObject()) fail(where, "must be an object");
        return value.toObject();
    }

    // Reads one item and then everything below it, depth first, keeping the order of the list. The
    // third child of the first item gets the path bill[0].children[2].
    TBillItemSource billItem(const QJsonValue& value, const std::string& where, int depth) const {
        // Tested before the element is touched, so the recursion ends here whatever the deeper
        // levels hold.
        if (depth > MaxDepth) fail(where, "nested too deeply");
        const QJsonObject o = element(value, where);
        onlyKeys(
            o, where,
            {"kind", "code", "name", "features", "unit", "quantity", "total", "index", "children"});
        TBillItemSource item;
        item.Kind = integer(o, "kind", where, 1);
        item.Code = string(o, "code", where);
        item.Name = string(o, "name", where, true);
        item.Features = string(o, "features", where);
        item.Unit = string(o, "unit", where);
        item.Quantity = number(o, "quantity", where);
        item.Total = number(o, "total", where);
        item.IndexText = string(o, "index", where);
        const QJsonArray children = array(o, "children", where);
        for (int i = 0; i < children.size(); ++i)
            item.Children.push_back(
                billItem(children[i], where + ".children[" + std::to_string(i) + "]", depth + 1));
        return item;
    }

    // Works as billItem does, with two differences in the keys: "costs" is accepted, and
    // "features" is refused as unknown. An absent kind is 0 here, not 1.
    TProjectSource project(const QJsonValue& value, const std::string& where, int depth) const {
        if (depth > MaxDepth) fail(where, "nested too deeply");
        const QJsonObject o = element(value, where);
        onlyKeys(
            o, where,
            {"kind", "code", "name", "unit", "quantity", "total", "index", "costs", "children"});
        TProjectSource p;
        p.Kind = integer(o, "kind", where, 0);
        p.Code = string(o, "code", where);
        p.Name = string(o, "name", where, true);
        p.Unit = string(o, "unit", where);
        p.Quantity = number(o, "quantity", where);
        p.Total = number(o, "total", where);
        p.IndexText = string(o, "index", where);
        // Told apart by hand because absent costs are allowed and leave the map empty, while any
        // value other than an object is an error.
        const QJsonValue costs = o.value("costs");
        if (!costs.isUndefined()) {
            if (!costs.isObject()) fail(where, "\"costs\" must be an object");
            const QJsonObject c = costs.toObject();
            const std::string costWhere = where + ".costs";
            for (const QString& key : c.keys()) {
                const std::string field = text(key);
                const auto& known = ProjectCostFields();
                // The names must match ProjectCostFields exactly, case included. An underscore
                // gives no exemption here as it does in onlyKeys.
                if (std::find(known.begin(), known.end(), field) == known.end())
                    fail(costWhere, "unknown cost \"" + field + "\"");
                // A field gets an entry when its key is there, so a cost given as 0 can still be
                // told from one left out.
                p.Costs[field] = number(c, field.c_str(), costWhere);
            }
        }
        const QJsonArray children = array(o, "children", where);
        for (int i = 0; i < children.size(); ++i)
            p.Children.push_back(
                project(children[i], where + ".children[" + std::to_string(i) + "]", depth + 1));
        return p;
    }

    std::string Name;
};

// The compile description's file: a name relative to the description's folder, never a way
// out of it (an absolute path, "..", a drive, or a link that points elsewhere), and a plain
// file, never a device or a folder.
std::string descriptionFile(const std::string& sourcePath, const std::string& name) {
    // Throws in each case, so the checks below run one after another and a later one may rely on
    // the earlier ones having passed.
    const auto refuse = [&](const std::string& why) {
        throw ESourceError(sourcePath + ": \"description\" \"" + name + "\" " + why);
    };
    const bool drive = name.size() >= 2 && name[1] == ':';
    // front() needs a name that is not empty; Load calls this function for such names alone.
    if (name.front() == '/' || name.front() == '\\' || drive)
        refuse("must be a file name relative to the description's folder");
    size_t start = 0;
    // Goes through the parts between slashes of either kind. In "a/../b" the parts are "a", then
    // ".." from 2 to 4, which is refused; "..a" passes because whole parts are compared. After a
    // trailing slash start equals the size, and an empty part is compared.
    while (start <= name.size()) {
        const size_t end = std::min(name.find_first_of("/\\", start), name.size());
        if (name.compare(start, end - start, "..") == 0)
            refuse("must not leave the description's folder (\"..\")");
        start = end + 1;
    }
    std::error_code ec;
    // Made absolute first, since a bare source name such as a.json has no parent folder of its
    // own. The canonical form has its links resolved, here and for the file below, so the two can
    // be compared as text.
    const fs::path folder = fs::canonical(fs::absolute(sourcePath).parent_path(), ec);
    if (ec) refuse("cannot be found: " + ec.message());
    const fs::path file = fs::canonical(folder / name, ec);
    if (ec) refuse("cannot be found: " + ec.message());
    // The slash at the end keeps a neighbour out: /a/docs2/x begins with /a/docs but not with
    // /a/docs/.
    const std::string inside = folder.string() + "/";
    if (file.string().compare(0, inside.size(), inside) != 0)
        refuse("leads out of the description's folder (to " + file.string() + ")");
    if (const std::string kind = nonRegularKind(file.string()); !kind.empty())
        refuse("is " + kind + ", not a regular file");
    return file.string();
}

}  // namespace

// Built on the first call and shared by later ones. The Reader checks the keys of "costs" against
// this list, so a field that is not in it cannot be given in a description.
const std::vector<std::string>& ProjectCostFields() {
    static const std::vector<std::string> fields = {"TotalCost",         "LabourCost",
                                                    "MachineryCost",     "MaterialCost",
                                                    "ManagementFee",     "MainMaterialCost",
                                                    "EquipmentCost",     "Profit",
                                                    "StatutoryFees",     "Tax",
                                                    "BillItemsCost",     "MeasuresCost",
                                                    "SafetyMeasuresFee", "OtherItemsCost"};
    return fields;
}

TDocumentSource TDocumentSource::Load(const std::string& path) {
    std::string bytes;
    try {
        // A description is a page of text; what is plainly none is refused unread.
        bytes = readInputFile(path, InputLimit::Description, "the description");
    } catch (const std::runtime_error& e) {
        // Rethrown as the type Parse throws, so that a caller handles an unreadable file and a
        // faulty text in one place.
        throw ESourceError(e.what());
    }
    TDocumentSource source = Parse(bytes, path);
    if (!source.DescriptionFile.empty())
        source.DescriptionFile = descriptionFile(path, source.DescriptionFile);
    return source;
}

// Opens no file: the name serves the messages alone.
TDocumentSource TDocumentSource::Parse(const std::string& json, const std::string& name) {
    const Reader r(name);
    QJsonParseError error{};
    // The length is passed along, so a zero byte inside the text does not cut it short before the
    // parser sees it.
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray(json.data(), static_cast<qsizetype>(json.size())), &error);
    if (error.error != QJsonParseError::NoError)
        throw ESourceError(name + ": not valid JSON at offset " + std::to_string(error.offset) +
                           ": " + text(error.errorString()));
    // What the reader would change silently is refused, not stored changed.
    if (const auto fault = FindJsonFault(json)) throw ESourceError(name + ": " + *fault);
    // A list at the top level is valid JSON too, but it has no keys to read.
    if (!doc.isObject()) throw ESourceError(name + ": the description must be a JSON object");
    const QJsonObject root = doc.object();
    r.onlyKeys(root, "top level",
               {"kind", "projectGroup", "wizard", "items", "bill", "projects", "description"});

    TDocumentSource source;
    // An absent or empty kind means a unit project.
    const std::string kind = r.string(root, "kind", "top level");
    if (kind == "group")
        source.ProjectGroup = true;
    else if (!kind.empty() && kind != "unit")
        r.fail("kind", "must be \"unit\" or \"group\", not \"" + kind + "\"");
    // Stays as written; Load resolves the description's name but not this one.
    source.GroupFile = r.string(root, "projectGroup", "top level");
    source.DescriptionFile = r.string(root, "description", "top level");

    const QJsonValue wizard = root.value("wizard");
    if (!wizard.isUndefined()) {
        if (!wizard.isObject()) r.fail("wizard", "must be an object of query numbers");
        const QJsonObject w = wizard.toObject();
        for (const QString& key : w.keys()) {
            if (key.startsWith('_')) continue;
            bool ok = false;
            // For a key that is no whole number toInt clears ok and gives 0. The keys "1" and "20"
            // pass, "0" and "21" do not.
            const int query = key.toInt(&ok);
            if (!ok || query < 1 || query > 20)
                r.fail("wizard", "\"" + text(key) + "\" is no query number 1 to 20");
            // A number is accepted as well and stored as text with up to 15 significant digits, so
            // 0.1 becomes "0.1" without the tail of its binary form.
            if (w.value(key).isDouble())
                source.Wizard[query] = text(QString::number(w.value(key).toDouble(), 'g', 15));
            else if (w.value(key).isString())
                source.Wizard[query] = text(w.value(key).toString());
            else
                r.fail("wizard." + text(key), "must be a text");
        }
    }

    const QJsonArray items = r.array(root, "items", "top level");
    for (int i = 0; i < items.size(); ++i) {
        const std::string where = "items[" + std::to_string(i) + "]";
        const QJsonObject o = r.element(items[i], where);
        r.onlyKeys(o, where, {"code", "group", "value"});
        TItemValueSource item;
        item.Code = r.string(o, "code", where, true);
        // The required flag above asks for the key alone, so an empty code has to be caught here.
        // The value below may be empty.
        if (item.Code.empty()) r.fail(where, "\"code\" is empty");
        item.Group = r.integer(o, "group", where, -1);
        item.Value = r.string(o, "value", where, true);
        source.Items.push_back(std::move(item));
    }

    const QJsonArray bill = r.array(root, "bill", "top level");
    for (int i = 0; i < bill.size(); ++i)
        source.Bill.push_back(r.billItem(bill[i], "bill[" + std::to_string(i) + "]", 1));
    const QJsonArray projects = r.array(root, "projects", "top level");
    for (int i = 0; i < projects.size(); ++i)
        source.Projects.push_back(r.project(projects[i], "projects[" + std::to_string(i) + "]", 1));
    // Tested on what was read, so an empty "bill" list in a group passes, and an error inside the
    // list is reported before this one. The same holds for projects below.
    if (source.ProjectGroup && !source.Bill.empty())
        r.fail("bill", "a project group has projects, not a bill of quantities");
    if (!source.ProjectGroup && !source.Projects.empty())
        r.fail("projects", "a unit project has a bill of quantities, not projects");
    return source;
}
