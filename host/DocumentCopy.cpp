// Copying a document between stores.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/HostError.h"
#include "host/IoModule.h"
#include "host/detail/CopyRecords.h"
#include "host/postgres/Document.h"
#include "host/postgres/DocumentName.h"

namespace {

// A name no document has, beside the target, for the copy while it is made.
std::string TemporaryName(const std::string& target) {
    const std::string mark = ".copy-" + std::to_string(::getpid());
    if (!hostpg::IsServerName(target)) return target + mark;
    std::string document = hostpg::ParseDocumentName(target).Document;
    // Within the server's name limit, cut at a character's first byte.
    size_t keep = std::min(document.size(), size_t{63} - mark.size());
    while (keep > 0 && (static_cast<unsigned char>(document[keep]) & 0xC0) == 0x80) --keep;
    return hostpg::WithDocument(target, document.substr(0, keep) + mark);
}

void RemoveDocument(const std::string& name) {
    try {
        if (hostpg::IsServerName(name)) {
            hostpg::DropDocument(name);
            return;
        }
    } catch (const EHostError&) {
        return;  // what is left has a name of its own and holds no target
    }
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(name + suffix, ec);
}

// Gives the finished copy the target's name; refuses one that appeared meanwhile.
void MoveIntoPlace(const std::string& temporary, const std::string& target) {
    if (hostpg::IsServerName(target)) {
        hostpg::RenameDocument(temporary, target);
        return;
    }
    // A hard link never replaces a file that is there.
    if (::link(temporary.c_str(), target.c_str()) != 0)
        throw EHostError("cannot create document \"" + target + "\": " +
                         (errno == EEXIST
                              ? std::string("it exists (a copy never replaces a document)")
                              : std::strerror(errno)));
    RemoveDocument(temporary);
}

std::string Shown(const std::string& name) {
    return hostpg::Redact(name);
}

}  // namespace

void hostdetail::CopyRecords(TIoModule& from, TIoModule& to, const std::string& sourceShown,
                             const std::string& targetShown) {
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
    return (std::filesystem::path(name).parent_path() / other).string();
}

std::string TIoModule::OwnName(const std::string& name) {
    if (hostpg::IsServerName(name)) return hostpg::DocumentOf(name);
    return std::filesystem::path(name).filename().string();
}

void TIoModule::CopyDocument(const std::string& source, const std::string& target) {
    if (DocumentExists(target))
        throw EHostError("document exists: \"" + Shown(target) +
                         "\" (a copy never replaces a document)");
    std::unique_ptr<TIoModule> from = OpenDocument(source, false);
    const std::string temporary = TemporaryName(target);
    try {
        {
            std::unique_ptr<TIoModule> to = OpenDocument(temporary, true);
            hostdetail::CopyRecords(*from, *to, Shown(source), Shown(target));
        }
        MoveIntoPlace(temporary, target);
    } catch (...) {
        RemoveDocument(temporary);
        throw;
    }
}
