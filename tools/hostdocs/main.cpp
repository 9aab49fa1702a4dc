// hostdocs: writes the manual page and the bash completion of baseinfo-host from its command
// table, so that both say what the program's own help says.
//   hostdocs man OUTPUT.1
//   hostdocs completion OUTPUT
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/HostCommands.h"
#include "app/commands/Command.h"
#include "shared/Version.h"

namespace {

// Text as roff prints it: backslashes escaped, a dash that starts a word an option's minus
// sign, and no line taken for a request.
std::string Roff(const std::string& text) {
    std::string out;
    // A call is taken to start on a new line of the page, so a leading dot or quote is guarded at
    // once: ".db" becomes "\&.db". The "\&" prints nothing and takes no width, so it does no harm
    // when the text in fact follows a macro such as ".B".
    bool lineStart = true;
    char before = ' ';
    for (char c : text) {
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-' && (before == ' ' || before == '-' || before == '[' || before == '|' ||
                              before == '(' || lineStart))
            out += "\\-";
        else
            out += c;
        lineStart = c == '\n';
        // Holds the source character, not its escaped form, so the second dash of "--" still sees
        // a dash before it. "[--trace]" becomes "[\-\-trace]", while the dash in "read-only"
        // follows a letter and stays plain.
        before = c;
    }
    return out;
}

// The blank is added only when arguments follow, so a command without any gives its bare name.
// Arguments must point to a text, if an empty one, as its first character is read.
std::string Call(const TCommand& command) {
    return std::string(command.Name) + (*command.Arguments ? " " : "") + command.Arguments;
}

// The usage lines as one paragraph.
std::string Joined(const std::string& text) {
    // Line ends at the close are cut before the others turn into blanks, or they would leave
    // blanks behind: "a\nb\n" gives "a b".
    std::string out = text;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    for (char& c : out)
        if (c == '\n') c = ' ';
    return out;
}

// The fixed parts are written as roff source with their escapes in place; texts from the command
// table and from ExitMeaning go through Roff first. A new fixed text must be escaped by hand, and
// each macro must start a line, so the piece before it has to end with "\n".
std::string ManPage(const std::vector<TCommand>& commands) {
    std::ostringstream m;
    m << ".TH BASEINFO-HOST 1 \"\" \"baseinfo-host " << ProgramVersion() << "\" \"User Commands\"\n"
      << ".SH NAME\n"
      << "baseinfo-host \\- reference host of the basic-information module of a "
         "construction-cost application\n"
      << ".SH SYNOPSIS\n"
      << ".B baseinfo-host\n.I COMMAND\n[\\fIARGUMENTS\\fR] [\\fB\\-\\-trace\\fR]\n.br\n"
      << ".B baseinfo-host help\n[\\fICOMMAND\\fR]\n.br\n"
      << ".B baseinfo-host\n\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR\n"
      << ".SH DESCRIPTION\n"
      << "The reference host of the basic-information module (libBaseInfo.so). It loads the\n"
         "plug-in from its own folder, gives it stand-ins of the other host modules, and opens\n"
         "the module's window or runs one command without a display.\n"
      << ".PP\n"
      << "A document is one SQLite file (.db), or a document on a PostgreSQL server named\n"
         "\\fBpostgresql://\\fR[\\fIuser\\fR\\fB@\\fR]\\fIhost\\fR[\\fB:\\fR\\fIport\\fR]"
         "\\fB/\\fR\\fIdatabase\\fR\\fB?document=\\fR\\fINAME\\fR.\n"
         "The desktop's file manager opens a document with\n.B baseinfo-host desktop\n"
         "\\fIDOCUMENT\\fR.\n"
      << ".SH COMMANDS\n";
    for (const TCommand& command : commands) {
        m << ".TP\n.B " << Roff(Call(command)) << "\n" << Roff(Joined(command.Usage)) << "\n";
        // Details are set unfilled, which keeps their line breaks and columns. They must end with
        // a line end of their own, since ".fi" is appended directly and counts as a request only
        // at the start of a line.
        if (*command.Details) m << ".RS\n.PP\n.nf\n" << Roff(command.Details) << ".fi\n.RE\n";
        m << ".RS\n.PP\nExample:\n.B baseinfo-host " << Roff(command.Example) << "\n.RE\n";
    }
    m << ".SH OPTIONS\n"
      << ".TP\n.B \\-\\-trace\nprint the calls that reached the other host modules\n"
      << ".TP\n.BR \\-\\-help \", \" \\-h\nshow the usage; after a command, that command's help\n"
      << ".TP\n.B \\-\\-version\nshow the version and the plug-in interface version it loads\n"
      << ".TP\n.B \\-\\-\nend the options: the words after it are arguments\n"
      << ".SH EXIT STATUS\n";
    // An empty meaning ends the list, so the codes must run from 0 without a gap: a code after a
    // gap would not be listed.
    for (int code = 0; *ExitMeaning(code); ++code)
        m << ".TP\n.B " << code << "\n" << Roff(ExitMeaning(code)) << "\n";
    // Codes 9 and 12 are described here in fixed words, not taken from ExitMeaning, so this
    // sentence has to be kept in step by hand.
    m << ".PP\nAny command also exits with 9 when its standard output cannot be written (a\n"
         "closed pipe) and with 12 when the disk under it is full.\n"
      << ".SH ENVIRONMENT\n"
      << ".TP\n.B PGPASSWORD\nthe password of a server document's user\n"
      << ".TP\n.B QT_QPA_PLATFORM\nthe display the window uses; without a display the "
         "commands run offscreen\n"
      << ".TP\n.B XDG_STATE_HOME\nholds baseinfo-host/recent, the window's recent documents\n"
      << ".TP\n.B XDG_DATA_HOME\nholds recently-used.xbel, the desktop's recent documents, "
         "where the window adds what it opens\n"
      << ".SH FILES\n"
      << ".TP\n.I libexec/baseinfo-host/\nbelow the installation's prefix: the program with its "
         "plug-in, run-time libraries (ExportExcel.Dll, TollChargeEditor.dll) and the sample "
         "installation (ModIndex.INI, Conf/, Templates/)\n"
      << ".TP\n.I share/baseinfo-host/Samples/\nthe sample documents and the descriptions "
         "they are made from\n"
      << ".SH SEE ALSO\n"
      << "Each command's own help: \\fBbaseinfo-host help\\fR \\fICOMMAND\\fR.\n";
    return m.str();
}

// What an argument of the usage line takes, for the completion.
std::string ArgumentKind(const TCommand& command, const std::string& name) {
    // The argument's own line in the details is found as two blanks, the name and a blank. Details
    // laid out in another way are not found, and the kind then rests on the name alone.
    const std::string details = command.Details;
    const size_t line = details.find("  " + name + " ");
    const std::string said =
        line == std::string::npos ? "" : details.substr(line, details.find('\n', line) - line);
    // Tested before the names, so that a SOURCE described as JSON completes .json files and not
    // .db documents.
    if (said.find("JSON") != std::string::npos) return "json";
    if (name == "DOCUMENT" || name == "SOURCE" || name == "TARGET") return "document";
    // FOLDER and "OUT." are matched as beginnings, so "OUT.1" counts as a file. A name that fits
    // nothing becomes "none", for which the script's word function has no case and so offers
    // nothing.
    if (name.rfind("FOLDER", 0) == 0) return "folder";
    if (name == "FILE" || name.rfind("OUT.", 0) == 0) return "file";
    return "none";
}

// What the script needs to know of one command. The order of Arguments matters: the script uses
// the number of plain words already typed as the index into it.
struct TCompletion {
    std::vector<std::string> Arguments;                            // kinds, in order
    std::vector<std::string> Words;                                // options and flags
    std::vector<std::pair<std::string, std::string>> OptionKinds;  // option, value kind
};

// Splits the usage text at blanks and strips the square brackets. Given "DOCUMENT [--out FOLDER]
// [--force]", with --out among the command's Options, the result is one argument of kind document
// and the pair --out, folder.
TCompletion CompletionOf(const TCommand& command) {
    TCompletion completion;
    std::istringstream words(command.Arguments);
    std::string word, option;
    while (words >> word) {
        std::string bare;
        for (char c : word)
            if (c != '[' && c != ']') bare += c;
        if (bare.empty() || bare == "|") continue;
        if (bare.rfind("--", 0) == 0) {
            // Kept for the next word, which is its value if the command lists the option as one
            // that takes a value.
            option = bare;
            continue;
        }
        // A flag such as --force takes no value. It is not in Options, so a word after it is still
        // counted as an argument of the command.
        bool isOption = false;
        for (const std::string& o : command.Options) isOption = isOption || o == option;
        if (!option.empty() && isOption) {
            completion.OptionKinds.push_back(
                {option, bare.rfind("FOLDER", 0) == 0 ? "folder" : "none"});
        } else {
            completion.Arguments.push_back(ArgumentKind(command, bare));
        }
        // An option claims at most one word; without this the words after its value would be taken
        // as values too.
        option.clear();
    }
    completion.Words = command.Options;
    // The words offered after a dash: the command's options, then its flags, then the two that are
    // added for every command.
    completion.Words.insert(completion.Words.end(), command.Flags.begin(), command.Flags.end());
    completion.Words.push_back("--trace");
    completion.Words.push_back("--help");
    return completion;
}

// The results are written into double-quoted strings and array brackets of the script, so the
// words must hold neither blanks nor quotes.
std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

std::string Completion(const std::vector<TCommand>& commands) {
    std::vector<std::string> first;
    // Keeps the first appearance and the table's order. "template save" and "template apply" both
    // bring "template", which must be offered once.
    auto add = [&first](const std::string& word) {
        for (const std::string& w : first)
            if (w == word) return;
        first.push_back(word);
    };
    std::ostringstream cases, families;
    // The commands of two words, by their first: "template" takes "save" and "apply".
    std::vector<std::pair<std::string, std::vector<std::string>>> family;
    for (const TCommand& command : commands) {
        const std::string name = command.Name;
        const size_t space = name.find(' ');
        // For a name of one word, space is npos and substr gives the whole name.
        add(name.substr(0, space));
        if (space != std::string::npos) {
            const std::string head = name.substr(0, space);
            auto found = std::find_if(family.begin(), family.end(),
                                      [&](const auto& entry) { return entry.first == head; });
            // insert may move the vector's storage, so the iterator it returns replaces the old
            // one before the next line uses it.
            if (found == family.end()) found = family.insert(family.end(), {head, {}});
            found->second.push_back(name.substr(space + 1));
        }
        const TCompletion c = CompletionOf(command);
        // The label is the full name, both words of it, because the script joins the two typed
        // words before it reaches this case.
        cases << "        \"" << name << "\")\n"
              << "            words=\"" << Joined(c.Words) << "\"\n"
              << "            kinds=(" << Joined(c.Arguments) << ")\n"
              << "            valued=\"" << Joined(command.Options) << "\"\n";
        // One test for each option with a value: when the word before the cursor is that option,
        // value is set to its kind, and the script completes the value before anything else.
        for (const auto& [option, kind] : c.OptionKinds)
            cases << "            [ \"$prev\" = " << option << " ] && value=" << kind << "\n";
        cases << "            ;;\n";
    }
    // Added after the table's commands, so it comes last in the list; if the table already has it,
    // add drops the second one.
    add("help");
    for (const auto& [head, seconds] : family)
        families << "        " << head << ") second=\"" << Joined(seconds) << "\" ;;\n";
    // The script takes the words between the program and the cursor and drops --trace, so that it
    // may stand anywhere. With none left it offers the first words; for a command of two words it
    // offers the second. After that come option values, options when the current word starts with
    // a dash, and at last arguments by position.
    std::ostringstream s;
    // For "baseinfo-host template save a.db" and a new word, rest holds three words and used is 2,
    // so just a.db is counted: plain is 1 and kinds[1] is completed, or nothing if there is no
    // second kind. Options and their values are passed over in that count. IFS is set to a line
    // end before files are completed, so a name with blanks stays one candidate.
    s << "# bash completion for baseinfo-host " << ProgramVersion()
      << ", made from its command table.\n"
         "# Completes the commands, each command's options, and for a document the .db files\n"
         "# and folders.\n"
         "_baseinfo_host_words() {\n"
         "    local kind=$1 cur=$2\n"
         "    case \"$kind\" in\n"
         "    document) compopt -o filenames 2>/dev/null\n"
         "        compgen -d -- \"$cur\"; compgen -f -X '!*.[dD][bB]' -- \"$cur\" ;;\n"
         "    json) compopt -o filenames 2>/dev/null\n"
         "        compgen -d -- \"$cur\"; compgen -f -X '!*.[jJ][sS][oO][nN]' -- \"$cur\" ;;\n"
         "    folder) compopt -o filenames 2>/dev/null; compgen -d -- \"$cur\" ;;\n"
         "    file) compopt -o filenames 2>/dev/null; compgen -f -- \"$cur\" ;;\n"
         "    esac\n"
         "}\n"
         "\n"
         "_baseinfo_host() {\n"
         "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "    local -a typed=(\"${COMP_WORDS[@]:1:COMP_CWORD-1}\")\n"
         "    local w\n"
         "    local -a rest=()\n"
         "    for w in \"${typed[@]}\"; do [ \"$w\" = --trace ] || rest+=(\"$w\"); done\n"
         "    COMPREPLY=()\n"
         "    if [ ${#rest[@]} -eq 0 ]; then\n"
         "        COMPREPLY=($(compgen -W \""
      << Joined(first)
      << " --help --version --trace\" -- \"$cur\"))\n"
         "        return\n"
         "    fi\n"
         "    local name=${rest[0]} used=1 second=\"\"\n"
         "    case \"$name\" in\n"
      << families.str()
      << "    esac\n"
         "    if [ -n \"$second\" ]; then\n"
         "        if [ ${#rest[@]} -eq 1 ]; then\n"
         "            COMPREPLY=($(compgen -W \"$second\" -- \"$cur\"))\n"
         "            return\n"
         "        fi\n"
         "        name=\"$name ${rest[1]}\"\n"
         "        used=2\n"
         "    fi\n"
         "    if [ \"$name\" = help ]; then\n"
         "        COMPREPLY=($(compgen -W \""
      << Joined(first)
      << "\" -- \"$cur\"))\n"
         "        return\n"
         "    fi\n"
         "    local words=\"\" value=\"\" valued=\"\"\n"
         "    local -a kinds=()\n"
         "    case \"$name\" in\n"
      << cases.str()
      << "        *) return ;;\n"
         "    esac\n"
         "    if [ -n \"$value\" ]; then\n"
         "        local IFS=$'\\n'\n"
         "        COMPREPLY=($(_baseinfo_host_words \"$value\" \"$cur\"))\n"
         "        return\n"
         "    fi\n"
         "    if [[ $cur == -* ]]; then\n"
         "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
         "        return\n"
         "    fi\n"
         "    # The plain words so far: those that are neither options nor their values.\n"
         "    local plain=0 i skip=0\n"
         "    for ((i = used; i < ${#rest[@]}; i++)); do\n"
         "        if [ $skip = 1 ]; then skip=0; continue; fi\n"
         "        case \" $words \" in *\" ${rest[i]} \"*) ;; *) plain=$((plain + 1)) ;; esac\n"
         "        case \" $valued \" in *\" ${rest[i]} \"*) skip=1 ;; esac\n"
         "    done\n"
         "    [ $plain -lt ${#kinds[@]} ] || return\n"
         "    local IFS=$'\\n'\n"
         "    COMPREPLY=($(_baseinfo_host_words \"${kinds[plain]}\" \"$cur\"))\n"
         "}\n"
         "complete -F _baseinfo_host baseinfo-host\n";
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    // argv[1] is read only when both arguments are there; any other count leaves the text empty
    // and ends in the usage message.
    const std::string what = argc == 3 ? argv[1] : "";
    if (what != "man" && what != "completion") {
        std::cerr << "usage: hostdocs man|completion OUTPUT\n";
        return 1;
    }
    const std::vector<TCommand>& commands = HostCommandTable();
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << (what == "man" ? ManPage(commands) : Completion(commands));
    // Closing writes out what is still buffered, so the test below also catches a disk that fills
    // at the last moment, besides a file that could not be opened.
    out.close();
    if (!out) {
        std::cerr << "hostdocs: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
