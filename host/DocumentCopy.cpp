// Copying a document between stores.
#include <filesystem>

#include "host/ChangeLog.h"
#include "host/DocumentFiles.h"
#include "host/HostError.h"
#include "host/IoModule.h"
#include "host/detail/CopyRecords.h"
#include "host/postgres/BulkLoad.h"
#include "host/postgres/Document.h"
#include "host/postgres/DocumentName.h"

namespace {

std::string Shown(const std::string& name) {
    return hostpg::Redact(name);
}

// A file target: the copy is made in a file of its own beside the target and moved there
// whole.
void CopyToFile(TIoModule& from, const std::string& sourceShown, const std::string& target) {
    const std::string temporary = CopyInProgressName(target);
    // What a killed process of the same number left.
    RemoveDocumentFiles(temporary);
    try {
        {
            std::unique_ptr<TIoModule> to = TIoModule::OpenDocument(temporary, true);
            hostdetail::CopyRecords(from, *to, sourceShown, target);
        }
        if (!PlaceDocumentFile(temporary, target))
            throw EHostError("cannot create document \"" + target +
                             "\": it exists (a copy never replaces a document)");
    } catch (...) {
        RemoveDocumentFiles(temporary);
        throw;
    }
}

}  // namespace

void hostdetail::CopyRecords(TIoModule& from, TIoModule& to, const std::string& sourceShown,
                             const std::string& targetShown) {
    // The copy starts a log of its own: what it holds is no change.
    TChangeOriginScope unlogged(&to, ChangeOrigin::Unlogged);
    TIoTransaction transaction(&to);
    for (TTableClass tableClass : {TTableClass::BaseInfo, TTableClass::ExtraValue,
                                   TTableClass::BQItem, TTableClass::Project}) {
        TIoTable* in = from.GetIoTable(tableClass);
        TIoTable* out = to.GetIoTable(tableClass);
        if (!in || !out || !in->Open() || !out->Open())
            throw EHostError("cannot copy \"" + sourceShown + "\": a table is missing");
        for (in->MoveFirst(); !in->Eof(); in->MoveNext())
            if (!out->InsertCopy(*in->GetCurObject(), 0))
                throw EHostError("cannot copy to \"" + targetShown + "\"");
    }
    transaction.Commit();
}

bool TIoModule::IsServerName(const std::string& name) {
    return hostpg::IsServerName(name);
}

std::string TIoModule::NameBeside(const std::string& name, const std::string& other) {
    if (hostpg::IsServerName(name)) return hostpg::WithDocument(name, other);
    // "/data/a.db" with "b.db" gives "/data/b.db"; an absolute other replaces the directory
    // altogether.
    return (std::filesystem::path(name).parent_path() / other).string();
}

std::string TIoModule::OwnName(const std::string& name) {
    if (hostpg::IsServerName(name)) return hostpg::DocumentOf(name);
    return std::filesystem::path(name).filename().string();
}

void TIoModule::CopyDocument(const std::string& source, const std::string& target) {
    if (IsCopyInProgressName(target))
        throw EHostError("cannot create document \"" + Shown(target) +
                         "\": a name ending in \".copy-\" and a number is kept for copies being "
                         "made");
    try {
        RemoveDeadCopies(target);
    } catch (const EHostError&) {
        // What cannot be removed now stays for `clean`; the copy does not need it gone.
    }
    if (DocumentExists(target))
        throw EHostError("document exists: \"" + Shown(target) +
                         "\" (a copy never replaces a document)");
    // The source as it stands at this moment, every table from the same snapshot, and
    // nothing of it written.
    std::unique_ptr<TIoModule> from = OpenForReading(source);
    if (IsServerName(target)) {
        hostpg::LoadNewDocument(*from->Connection(), target);
        return;
    }
    CopyToFile(*from, Shown(source), target);
}
