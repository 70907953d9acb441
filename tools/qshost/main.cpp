// qshost [--expect-output FILE] SCRIPT: runs a request script against a
// driver build and a simulated server, and prints what every command did.
// qshost --help [COMMAND] and qshost --commands describe it.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "tools/qshost/command_reference.h"
#include "tools/qshost/runner.h"
#include "tools/qshost/script.h"

namespace {

using namespace qshost_tool;

// Picks a mode from the number of arguments and the first one, and falls back to the usage text on
// stderr with EXIT_ERROR. A script goes through read_file, parse_script and Runner::execute in
// that order, and Runner::finish is called once execute has passed, since it closes the run and
// gives the final status. With an expected file the same run writes into a string first, so that
// the output can be compared as a whole. The two help modes read command_reference and need
// neither a driver nor a script.
constexpr const char* USAGE =
    "usage: qshost [--expect-output FILE] SCRIPT\n"
    "       qshost --help [COMMAND]\n"
    "       qshost --commands\n";

constexpr const char* HELP =
    "Runs a request script: each line sets a field of a driver context, sends a\n"
    "command to the driver, or checks what came back.  The driver talks to a\n"
    "simulated server loaded from a server file; every statement it sends must\n"
    "match a rule there, and every rule must answer (a strict run).\n"
    "\n"
    "  --expect-output FILE  compare the whole output with FILE; a difference\n"
    "                        is shown as a diff and fails the run\n"
    "  --commands            list the commands with the fields they read and\n"
    "                        what they answer\n"
    "  --help COMMAND        the same for one command\n"
    "\n"
    "Exit status: 0 passed, 1 an expectation failed or there was misuse,\n"
    "2 a malformed script, server file or driver.  The README's section\n"
    "\"Request scripts\" describes every line.\n";

// Binary mode keeps the bytes unchanged, line endings included. text is written only on success,
// so after a false the caller still has its old value.
bool read_file(const std::string& name, std::string* text) {
    std::ifstream file(name, std::ios::binary);
    std::stringstream content;
    if (!file || !(content << file.rdbuf())) return false;
    *text = content.str();
    return true;
}

void print_command(std::ostream& out, const CommandHelp& help) {
    out << help.name << " (" << help.code << ")\n  reads:   " << help.reads << "\n  answers: " << help.answers << "\n";
}

int command_help(const std::string& name) {
    if (const CommandHelp* help = find_command_help(name)) {
        print_command(std::cout, *help);
        return EXIT_PASSED;
    }
    std::vector<std::string> names;
    for (const CommandHelp& help : command_reference()) names.emplace_back(help.name);
    std::cerr << "qshost: no command " << name << did_you_mean(name, names) << "\n";
    return EXIT_ERROR;
}

// Runs the script into out; answers the exit status.
int run(const std::string& name, std::ostream& out) {
    std::string text;
    if (!read_file(name, &text)) {
        std::cerr << name << ": cannot open the file\n";
        return EXIT_ERROR;
    }
    Script script;
    std::string error;
    if (!parse_script(text, name, &script, &error)) {
        std::cerr << error << "\n";
        return EXIT_ERROR;
    }
    // A variable that is set but empty counts as unset, and the directory compiled in is used.
    const char* modules = std::getenv("QS_MODULES_DIR");
    Runner runner(out, std::cerr, modules && *modules ? modules : QS_MODULES_DIR);
    // After an error there is no summary and no check for leaks or misuse: finish is skipped, and
    // the Runner's destructor does the cleanup.
    if (runner.execute(script) != EXIT_PASSED) return EXIT_ERROR;
    return runner.finish();
}

// The run's output goes out as it is; a difference from the expected file
// follows it on stderr.
int run_and_compare(const std::string& name, const std::string& expected_file) {
    std::string expected;
    if (!read_file(expected_file, &expected)) {
        std::cerr << expected_file << ": cannot open the file\n";
        return EXIT_ERROR;
    }
    // Nothing reaches stdout until the run has ended. Messages that the runner writes to stderr
    // therefore come before the output here, while a plain run writes both as it goes.
    std::ostringstream out;
    const int status = run(name, out);
    std::cout << out.str();
    const std::string diff = line_diff(expected, out.str());
    if (diff.empty()) return status;
    std::cerr << "qshost: the output differs from " << expected_file << " (- expected, + got):\n" << diff;
    // A difference turns a pass into a failure but never hides an error, which is the graver
    // result.
    return status == EXIT_ERROR ? EXIT_ERROR : EXIT_FAILED;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--help") {
        std::cout << USAGE << "\n" << HELP;
        return EXIT_PASSED;
    }
    if (args.size() == 2 && args[0] == "--help") return command_help(args[1]);
    if (args.size() == 1 && args[0] == "--commands") {
        for (const CommandHelp& help : command_reference()) print_command(std::cout, help);
        return EXIT_PASSED;
    }
    if (args.size() == 3 && args[0] == "--expect-output") return run_and_compare(args[2], args[1]);
    // rfind with position 0 tests for a prefix only, so an unknown option such as --comands ends
    // in the usage text and is not opened as a script.
    if (args.size() == 1 && args[0].rfind("--", 0) != 0) {
        const int status = run(args[0], std::cout);
        std::cout.flush();
        return status;
    }
    std::cerr << USAGE;
    return EXIT_ERROR;
}
