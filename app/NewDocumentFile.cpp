/*
 * Gives a document under construction a file name that carries its builder's process id, and later
 * uses that id to tell abandoned builds from running ones. BuildingFile makes the name,
 * MoveIntoPlace hands the finished file over to its target, and the two removal functions share
 * one folder scan that reads the name back. The format written and the format parsed must
 * therefore change together.
 */
#include "app/NewDocumentFile.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>

namespace fs = std::filesystem;

namespace {

// Separates the target's stem from the builder's tag. BuildingFile writes it and the scan searches
// for it.
constexpr const char* kBuildingMark = ".building-";

// The dead builds' files in folder whose name starts with prefix (a target's stem and the
// mark, or the mark alone for every target).
std::vector<std::string> RemoveDeadBuildFiles(const fs::path& folder, const std::string& stem) {
    std::error_code ec;
    std::set<std::string> dead;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        size_t mark = name.rfind(kBuildingMark);
        // With a stem the mark must follow it directly, so a scan for "Sample" passes over
        // "Sample2.building-4711-52".
        if (!stem.empty())
            mark = name.compare(0, stem.size(), stem) == 0 ? stem.size() : std::string::npos;
        if (mark == std::string::npos ||
            name.compare(mark, std::strlen(kBuildingMark), kBuildingMark) != 0)
            continue;
        // "<process>-<tag>", maybe with the suffix of a file that belongs to the document.
        const std::string rest = name.substr(mark + std::strlen(kBuildingMark));
        const size_t dash = rest.find('-');
        // For "4711-52-wal" dash is 4 and end is 7, giving the tag "4711-52" and the suffix
        // "-wal". Without a first dash the search starts at npos and finds nothing.
        const size_t end = rest.find('-', dash == std::string::npos ? dash : dash + 1);
        const std::string tag = rest.substr(0, end);
        const std::string suffix = end == std::string::npos ? "" : rest.substr(end);
        const bool known = suffix.empty() || suffix == "-wal" || suffix == "-shm" ||
                           suffix == "-journal" || suffix == "-holder";
        // strtol stops at the dash, so "4711-52" yields process 4711.
        const long pid = std::strtol(tag.c_str(), nullptr, 10);
        if (!known || pid <= 0 || dash == std::string::npos ||
            tag.find_first_not_of("0123456789-") != std::string::npos)
            continue;
        if (!ProcessEnded(pid)) continue;  // still building
        // The suffix is cut off, so a build and its side files become one entry in the set.
        dead.insert(
            (folder / name.substr(0, mark + std::strlen(kBuildingMark) + tag.size())).string());
    }
    std::vector<std::string> removed;
    // Each suffix is tried whether or not the scan saw it. Only files that were really removed are
    // reported.
    for (const std::string& file : dead)
        for (const char* suffix : {"", "-wal", "-shm", "-journal", "-holder"})
            if (fs::remove(file + suffix, ec)) removed.push_back(file + suffix);
    return removed;
}

}  // namespace

fs::path BuildingFile(const fs::path& target) {
    std::random_device random;
    // The tag has to stay digits, one dash, digits, since the scan skips anything else.
    const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(random() % 1000000);
    return target.parent_path() / (target.stem().string() + kBuildingMark + tag);
}

void RemoveDeadBuilds(const fs::path& target) {
    RemoveDeadBuildFiles(target.parent_path(), target.stem().string());
}

std::vector<std::string> RemoveDeadBuildsIn(const fs::path& folder) {
    return RemoveDeadBuildFiles(folder, "");
}

bool MoveIntoPlace(const fs::path& built, const fs::path& target) {
    return PlaceDocumentFile(built.string(), target.string());
}
