// qshost SCRIPT: runs a request script against a driver build and a
// simulated server, and prints what every command did.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/qshost/runner.h"
#include "tools/qshost/script.h"

int main(int argc, char** argv) {
    using namespace qshost_tool;
    if (argc != 2) {
        std::cerr << "usage: qshost SCRIPT\n";
        return EXIT_ERROR;
    }
    const std::string name = argv[1];
    std::ifstream file(name, std::ios::binary);
    std::stringstream text;
    if (!file || !(text << file.rdbuf())) {
        std::cerr << name << ": cannot open the file\n";
        return EXIT_ERROR;
    }
    Script script;
    std::string error;
    if (!parse_script(text.str(), name, &script, &error)) {
        std::cerr << error << "\n";
        return EXIT_ERROR;
    }
    const char* modules = std::getenv("QS_MODULES_DIR");
    Runner runner(std::cout, std::cerr, modules && *modules ? modules : QS_MODULES_DIR);
    if (runner.execute(script) != EXIT_PASSED) {
        std::cout.flush();
        return EXIT_ERROR;
    }
    return runner.finish();
}
