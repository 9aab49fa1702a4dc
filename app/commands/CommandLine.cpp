/*
 * Leads the words of a command line to the TCommand they name, runs it and turns what goes wrong
 * into a message and an exit code. RunCommandLine takes out --trace, answers the general help and
 * version words itself, and then looks the command up; a --help for that command is answered
 * before its arguments are checked. parseArguments and the command's Run both work inside guarded,
 * where their exceptions end. The help texts are built from the same table of commands, with the
 * meanings of the codes from ExitMeaning.
 */
#include "app/commands/CommandLine.h"

#include <algorithm>
#include <functional>

#include "app/DocumentSource.h"
#include "app/HostCommands.h"
#include "app/PluginLibrary.h"
#include "host/HostError.h"
#include "intf/IntfApi.h"
#include "shared/Version.h"

namespace {

// One entry of the usage text: the call, and beside it (or below it, when the call is long)
// what it does.
std::string usageEntry(const std::string& call, const std::string& usage) {
    constexpr size_t column = 30;
    std::string entry = "  " + call;
    // "clean FOLDER|SERVER-NAME" takes 26 characters with its indent and is padded by 4. "check
    // DOCUMENT [MASK] [--json]" takes 32, so its text starts on the next line. A call of exactly
    // 30 also moves down, as no blank would be left before the text.
    if (entry.size() < column)
        entry.append(column - entry.size(), ' ');
    else
        entry += "\n" + std::string(column, ' ');
    for (size_t begin = 0; begin < usage.size();) {
        size_t end = usage.find('\n', begin);
        // The end lies past the line feed, so each piece brings its own. The npos case needs its
        // own branch: npos + 1 is 0, and the loop would start over without end.
        end = end == std::string::npos ? usage.size() : end + 1;
        // The first line already stands at the column; only the later ones need the indent.
        if (begin > 0) entry.append(column, ' ');
        entry.append(usage, begin, end - begin);
        begin = end;
    }
    return entry;
}

std::string commandCall(const TCommand& command) {
    // Looks at the first character, so Arguments must not be a null pointer; its default in
    // TCommand is an empty text. Details is read the same way.
    return std::string(command.Name) + (*command.Arguments ? " " : "") + command.Arguments;
}

// The exit codes, one a line: 0 and 1, then the given ones, right-aligned so that the
// meanings of one- and two-digit codes start in one column.
std::string exitLines(const std::vector<int>& codes) {
    std::string lines;
    std::vector<int> all = {HostExit::Ok, HostExit::Usage};
    all.insert(all.end(), codes.begin(), codes.end());
    // unique drops only neighbours that are equal, so the sort must come first. Repeats do occur:
    // check lists Failure itself, and commandHelp adds it again.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    for (int code : all) {
        const std::string number = std::to_string(code);
        // Three blanks before one digit and two before two digits make both four wide.
        lines +=
            std::string(number.size() < 2 ? 3 : 2, ' ') + number + "  " + ExitMeaning(code) + "\n";
    }
    return lines;
}

// What `help COMMAND` and `COMMAND --help` print.
std::string commandHelp(const TCommand& command) {
    std::string text =
        "Usage: baseinfo-host " + commandCall(command) + " [--trace]\n\n" + command.Usage + "\n";
    // Without details the heading goes too, and the line for --trace follows the usage directly.
    if (*command.Details) text += std::string("Arguments and options:\n") + command.Details;
    text +=
        "  --trace   print the calls that reached the other host modules, on\n"
        "            the standard error\n\n";
    // Any command may meet an error of no kind of its own, and a standard output that
    // cannot be written (a closed pipe, a full disk).
    std::vector<int> codes = command.Exits;
    codes.insert(codes.end(), {HostExit::Failure, HostExit::Output, HostExit::NoSpace});
    text += "Exit status:\n" + exitLines(codes) +
            "\n9 and 12 also when the standard output cannot be written (a closed pipe, a\n"
            "full disk); the message says so on the standard error.\n\n";
    text += std::string("Example:\n  baseinfo-host ") + command.Example + "\n";
    return text;
}

}  // namespace

std::string UsageText(const std::vector<TCommand>& commands) {
    std::string t =
        "Usage: baseinfo-host COMMAND [ARGUMENTS] [--trace]\n"
        "\n"
        "The reference host of the basic-information module. It loads libBaseInfo.so from\n"
        "its own folder and gives the module stand-ins of the other host modules.\n"
        "\n"
        "Commands:\n";
    for (const TCommand& command : commands) t += usageEntry(commandCall(command), command.Usage);
    t += usageEntry("help COMMAND, COMMAND --help", "show what COMMAND takes and gives\n");
    t += usageEntry("--help, -h", "show this text\n");
    t += usageEntry("--version", "show the version and the plug-in interface it loads\n");
    t += "\n"
         "--trace prints the calls that reached the other host modules. A lone -- ends the\n"
         "options: the words after it are arguments (set DOC CODE -- --text).\n"
         "\n"
         "Exit status:\n";
    std::vector<int> codes;
    // Starts above Usage because exitLines puts in Ok and Usage itself.
    for (int code = HostExit::Usage + 1; *ExitMeaning(code); ++code) codes.push_back(code);
    t += exitLines(codes);
    return t;
}

namespace {

// The words after the command's name, sorted into plain words, option values and flags.
TArguments parseArguments(const TCommand& command, const std::vector<std::string>& words) {
    // One text for several mistakes (a repeated flag, an option without its value, too few or too
    // many words); guarded adds the usage line that shows the right call.
    const std::string wrong = std::string("wrong arguments for ") + command.Name;
    auto among = [](const std::vector<std::string>& list, const std::string& word) {
        return std::find(list.begin(), list.end(), word) != list.end();
    };
    TArguments arguments;
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        // After a lone "--" every word is plain, so a value may begin with "--".
        if (!optionsEnded && words[i] == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded) {
            arguments.Plain.push_back(words[i]);
            continue;
        }
        if (among(command.Flags, words[i])) {
            // A flag given twice is refused, as is a repeated option below, instead of one of the
            // two being passed over in silence.
            if (among(arguments.Flags, words[i])) throw EUsageError(wrong);
            arguments.Flags.push_back(words[i]);
            continue;
        }
        if (!among(command.Options, words[i])) {
            // Only a double dash marks an unknown option. A word such as -5 stays plain, so a
            // negative number needs no "--" before it.
            if (words[i].size() > 2 && words[i].compare(0, 2, "--") == 0)
                throw EUsageError(command.Name + std::string(" has no option ") + words[i]);
            arguments.Plain.push_back(words[i]);
            continue;
        }
        // The next word is the value and is not compared with the known flags and options; the
        // extra ++i keeps it from being read again as a word of its own.
        if (i + 1 >= words.size() || arguments.Options.count(words[i])) throw EUsageError(wrong);
        arguments.Options[words[i]] = words[i + 1];
        ++i;
    }
    // These bounds are what lets a command use a[0] without a test, since operator[] checks
    // nothing. A word beyond MinPlain may be missing and needs Integer or a look at the size of
    // Plain.
    if (arguments.Plain.size() < command.MinPlain || arguments.Plain.size() > command.MaxPlain)
        throw EUsageError(wrong);
    return arguments;
}

// Every command ends here on an error, with a message instead of a crash.
int guarded(Context& c, const TCommand& command, const std::function<int()>& run) {
    // The special handlers must stand above the one for std::exception: EUsageError and
    // ECommandError are runtime errors, and below it they would lose their usage line or their
    // exit code.
    try {
        return run();
    } catch (const EUsageError& e) {
        c.Err << "baseinfo-host: " << e.what() << "\n"
              << "Usage: baseinfo-host " << commandCall(command) << "\n"
              << "See: baseinfo-host help " << command.Name << "\n";
        return HostExit::Usage;
    } catch (const ECommandError& e) {
        c.Err << "baseinfo-host: " << e.what() << "\n";
        return e.Code;
    } catch (const EPluginError& e) {
        c.Err << "baseinfo-host: " << e.what() << "\n";
        return HostExit::Plugin;
    } catch (const EHostError& e) {
        c.Err << "baseinfo-host: " << e.what() << "\n";
        // Reached by errors that openSession lets through unchanged, such as a refused value, and
        // by those a command meets after the open.
        return hostErrorExit(e);
    } catch (const ESourceError& e) {
        c.Err << "baseinfo-host: " << e.what() << "\n";
        return HostExit::Source;
    } catch (const std::exception& e) {
        c.Err << "baseinfo-host: error: " << e.what() << "\n";
        return HostExit::Failure;
    } catch (...) {
        // For something thrown that is no std::exception and so has no message to print.
        c.Err << "baseinfo-host: unknown error\n";
        return HostExit::Failure;
    }
}

// The command the words begin with, and how many words its name takes.
std::pair<const TCommand*, size_t> findCommand(const std::vector<TCommand>& commands,
                                               const std::vector<std::string>& words) {
    // The first row that fits wins, so a one-word name placed before a two-word name with the same
    // first word would hide it. The pointer returned points into commands, which must outlive it.
    for (const TCommand& command : commands) {
        const std::string name = command.Name;
        if (!words.empty() && words[0] == name) return {&command, 1};
        if (words.size() >= 2 && words[0] + " " + words[1] == name) return {&command, 2};
    }
    return {nullptr, 0};
}

// The commands whose name begins with the word ("template": save and apply).
std::vector<const TCommand*> commandFamily(const std::vector<TCommand>& commands,
                                           const std::string& word) {
    std::vector<const TCommand*> family;
    for (const TCommand& command : commands) {
        const std::string name = command.Name;
        // The blank after the word is part of the comparison, so "template" finds "template save"
        // but "temp" does not.
        if (name.compare(0, word.size() + 1, word + " ") == 0) family.push_back(&command);
    }
    return family;
}

// What `help help` prints.
const char* helpHelp() {
    return "Usage: baseinfo-host help [COMMAND]\n"
           "       baseinfo-host COMMAND --help\n"
           "\n"
           "show what COMMAND takes and gives: its arguments, options, exit codes and an\n"
           "example; for a word that begins several commands (template, description),\n"
           "each of theirs. Without COMMAND, the list of commands.\n"
           "\n"
           "Exit status:\n";
}

// help COMMAND: the command's help; for a family, each of its commands'.
int printHelp(Context& c, const std::vector<TCommand>& commands,
              const std::vector<std::string>& words) {
    // Answered here because help is handled by RunCommandLine itself and need not be a row of the
    // table.
    if (words.size() == 1 && words[0] == "help") {
        c.Out << helpHelp() << exitLines({HostExit::Output, HostExit::NoSpace});
        return HostExit::Ok;
    }
    auto [command, used] = findCommand(commands, words);
    // Every word must belong to the name: "help check extra" does not print the help of check but
    // goes on to the error below.
    if (command && used == words.size()) {
        c.Out << commandHelp(*command);
        return HostExit::Ok;
    }
    // Only a single word can name a family; with two or more words the list stays empty and the
    // call is an error.
    const auto family =
        words.size() == 1 ? commandFamily(commands, words[0]) : std::vector<const TCommand*>{};
    if (family.empty()) {
        c.Err << "baseinfo-host: no command " << (words.empty() ? "" : words[0])
              << (words.size() > 1 ? " " + words[1] : "") << "\n"
              << "See: baseinfo-host --help\n";
        return HostExit::Usage;
    }
    // A blank line goes between two helps, none before the first.
    for (size_t i = 0; i < family.size(); ++i) c.Out << (i ? "\n" : "") << commandHelp(*family[i]);
    return HostExit::Ok;
}

}  // namespace

int RunCommandLine(const std::vector<TCommand>& commands, const std::vector<std::string>& arguments,
                   std::ostream& out, std::ostream& err) {
    Context c{out, err};
    std::vector<std::string> args;
    bool optionsEnded = false;
    for (const std::string& a : arguments) {
        // Set before the test for --trace, so a --trace after "--" stays an argument. The "--"
        // itself is kept in args, because parseArguments needs it to end the options.
        optionsEnded = optionsEnded || a == "--";
        if (a == "--trace" && !optionsEnded)
            c.Trace = true;
        else
            args.push_back(a);
    }
    // A call without a command is an error, so the text goes to err with exit Usage; the same text
    // asked for by --help is a result and goes to out with Ok.
    if (args.empty()) {
        err << UsageText(commands);
        return HostExit::Usage;
    }
    const std::string& name = args[0];
    if (name == "--help" || name == "-h") {
        out << UsageText(commands);
        return HostExit::Ok;
    }
    if (name == "--version") {
        out << "baseinfo-host " << ProgramVersion() << "\n"
            << "plug-in interface version " << BASEINFO_INTERFACE_VERSION << "\n";
        return HostExit::Ok;
    }
    if (name == "help") {
        if (args.size() == 1) {
            out << UsageText(commands);
            return HostExit::Ok;
        }
        return printHelp(c, commands, std::vector<std::string>(args.begin() + 1, args.end()));
    }
    auto [command, used] = findCommand(commands, args);
    // used is 1 or 2 by the length of the name, so words starts with the first argument. Without a
    // command it is 0, and words is not looked at.
    const std::vector<std::string> words(args.begin() + static_cast<long>(used), args.end());
    if (!command) {
        // "template" alone, or "template frobnicate": what the family offers.
        const auto family = commandFamily(commands, name);
        // "template --help" names no command but asks about the family, so it is answered like
        // "help template".
        if (!family.empty() && args.size() == 2 && (args[1] == "--help" || args[1] == "-h"))
            return printHelp(c, commands, {name});
        err << "baseinfo-host: unknown command: " << name
            << (family.empty() || args.size() < 2 ? "" : " " + args[1]) << "\n";
        for (const TCommand* k : family) err << "Usage: baseinfo-host " << commandCall(*k) << "\n";
        err << "See: baseinfo-host --help\n";
        return HostExit::Usage;
    }
    // A --help after the lone "--" is an argument and must not ask for help; without a "--" the
    // search covers all words. Looking before parseArguments lets "check --help" work although its
    // DOCUMENT is missing.
    const auto optionsEnd = std::find(words.begin(), words.end(), "--");
    if (std::find(words.begin(), optionsEnd, "--help") != optionsEnd ||
        std::find(words.begin(), optionsEnd, "-h") != optionsEnd) {
        out << commandHelp(*command);
        return HostExit::Ok;
    }
    // The arguments are read inside the guard too: a bad one is a message, not a crash.
    return guarded(c, *command, [&] { return command->Run(c, parseArguments(*command, words)); });
}
