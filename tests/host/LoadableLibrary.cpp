// A library for the tests of TLoadedLibrary to load and unload; nothing else loads it.
extern "C" __attribute__((visibility("default"))) int LoadableLibraryAnswer() {
    return LOADABLE_ANSWER;
}
