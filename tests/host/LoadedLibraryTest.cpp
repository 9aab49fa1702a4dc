/*
 * Loads small shared libraries through TLoadedLibrary and checks that each stays mapped exactly as
 * long as an object owns it. The tests ask the dynamic loader itself through isLoaded, so they
 * don't rely on what the object reports. Each test must leave both libraries unloaded, because the
 * mapping belongs to the whole process and the first test begins by requiring that.
 */
#include "host/LoadedLibrary.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using AnswerFn = int (*)();

std::string libraryPath(const char* name) {
    return std::string(LOADABLE_LIBRARY_DIR) + "/" + name;
}
const std::string First = libraryPath("libloadable_first.so");
const std::string Second = libraryPath("libloadable_second.so");

// Whether the process still has the library mapped, without loading it.
bool isLoaded(const std::string& path) {
    // RTLD_NOLOAD loads nothing, but a handle it returns still counts as a reference; without the
    // dlclose, the check itself would keep the library mapped.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return handle != nullptr;
}

}  // namespace

TEST(LoadedLibraryTest, LoadsLooksUpAndUnloadsWhenItGoes) {
    ASSERT_FALSE(isLoaded(First));
    {
        TLoadedLibrary library(First);
        ASSERT_TRUE(library.Loaded()) << GetLibraryError();
        EXPECT_TRUE(isLoaded(First));
        auto answer = library.Function<AnswerFn>("LoadableLibraryAnswer");
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(), 1);
        EXPECT_EQ(library.Symbol("NoSuchExport"), nullptr);
    }
    EXPECT_FALSE(isLoaded(First));
}

TEST(LoadedLibraryTest, OneOwnerAfterAMove) {
    TLoadedLibrary target;
    {
        TLoadedLibrary source(First);
        ASSERT_TRUE(source);
        // The handle passes to target, so the end of this scope must not unload it.
        target = std::move(source);
        EXPECT_FALSE(source.Loaded());
        EXPECT_EQ(source.Symbol("LoadableLibraryAnswer"), nullptr);
    }
    // The moved-from object went without unloading what it handed over.
    ASSERT_TRUE(isLoaded(First));
    TLoadedLibrary moved(std::move(target));
    EXPECT_EQ(moved.Function<AnswerFn>("LoadableLibraryAnswer")(), 1);

    // Taking another library unloads the one held before.
    moved = TLoadedLibrary(Second);
    EXPECT_FALSE(isLoaded(First));
    ASSERT_TRUE(isLoaded(Second));
    // The answer 2, not 1, shows that the symbol comes from the second library.
    EXPECT_EQ(moved.Function<AnswerFn>("LoadableLibraryAnswer")(), 2);
    moved.Reset();
    EXPECT_FALSE(isLoaded(Second));
    EXPECT_FALSE(moved);
}

TEST(LoadedLibraryTest, RefusedLibrariesLeaveItEmpty) {
    // A bare file name that is not on the loader's search path, a missing file and an empty path.
    for (const std::string& path :
         {std::string("libloadable_first.so"), libraryPath("none.so"), std::string()}) {
        TLoadedLibrary library(path);
        EXPECT_FALSE(library.Loaded()) << path;
        EXPECT_FALSE(GetLibraryError().empty()) << path;
        EXPECT_EQ(library.Symbol("LoadableLibraryAnswer"), nullptr) << path;
    }
}
