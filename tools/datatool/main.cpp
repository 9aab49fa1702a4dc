// datatool: builds an item template file (".Data") from its readable source, and dumps a
// ".Data" file back to that source form.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "host/Stream.h"
#include "records/TemplateFile.h"
#include "shared/Version.h"
#include "tools/datatool/TemplateText.h"

namespace {

// Exit code 2 marks a wrong command line, apart from the 1 that Build and Dump return when a file
// cannot be read, parsed or written.
int Usage() {
    std::cerr << "usage: datatool build <source.txt> <output.Data>\n"
                 "       datatool dump <input.Data> [<output.txt>]\n"
                 "       datatool --version\n";
    return 2;
}

// On failure text is left as it was. Binary mode keeps line ends and control bytes as they are in
// the file. An empty file counts as read and gives an empty text.
bool ReadText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

int Build(const std::string& source, const std::string& output) {
    std::string text;
    if (!ReadText(source, text)) {
        std::cerr << "datatool: cannot read " << source << "\n";
        return 1;
    }
    // The source is parsed in full before the output path is touched, so an error in it leaves an
    // existing output file as it was.
    std::vector<std::unique_ptr<TBaseInfo>> records;
    try {
        records = ParseTemplateText(text);
    } catch (const TemplateTextError& e) {
        std::cerr << source << ": " << e.what() << "\n";
        return 1;
    }
    // The list borrows its pointers; records owns the objects and must outlive the writing.
    std::vector<const TBaseInfo*> list;
    for (const auto& r : records) list.push_back(r.get());
    TMemoryStream stream;
    WriteTemplateRecords(stream, list);
    if (!stream.SaveToFile(output)) {
        std::cerr << "datatool: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}

int Dump(const std::string& input, const std::string& output) {
    TMemoryStream stream;
    if (!stream.LoadFromFile(input)) {
        std::cerr << "datatool: cannot read " << input << "\n";
        return 1;
    }
    std::vector<std::unique_ptr<TBaseInfo>> records;
    int result = 0;
    try {
        // An empty file is dumped as no records, without asking the reader.
        if (stream.Size() > 0) ReadTemplateRecords(stream, records);
    } catch (const std::exception& e) {
        // Show what could be read, then say where it stopped.
        std::cerr << input << ": " << e.what() << " after " << records.size() << " records\n";
        // No return here: the records read before the error are still written out below, and the
        // exit code tells the caller that the dump is incomplete.
        result = 1;
    }
    std::vector<const TBaseInfo*> list;
    for (const auto& r : records) list.push_back(r.get());
    const std::string text = FormatTemplateText(list);
    if (output.empty()) {
        std::cout << text;
    } else {
        std::ofstream out(output, std::ios::binary);
        out << text;
        if (!out) {
            std::cerr << "datatool: cannot write " << output << "\n";
            return 1;
        }
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "--version" && argc == 2) {
        std::cout << "datatool " << ProgramVersion() << "\n";
        return 0;
    }
    if (command == "build" && argc == 4) return Build(argv[2], argv[3]);
    // An empty output name makes Dump print to standard output.
    if (command == "dump" && (argc == 3 || argc == 4))
        return Dump(argv[2], argc == 4 ? argv[3] : "");
    return Usage();
}
