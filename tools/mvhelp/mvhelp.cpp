// mvhelp: the help generator's files from the command line.
//
//   mvhelp --default-config FILE
//
// writes the default help generator configuration (CR LF line ends) to
// FILE, replacing an existing one; missing folders on the way are created.
// Usage errors exit with 2, a file that cannot be written with 1.
#include <exception>
#include <iostream>
#include <string>

#include "generate/help/RTFConfigReader.h"
#include "vcl/SysUtils.h"

namespace {

void Usage(std::ostream& out) {
    out << "usage: mvhelp --default-config FILE\n"
           "Writes the default help generator configuration to FILE.\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        Usage(std::cout);
        return 0;
    }
    if (argc != 3 || std::string(argv[1]) != "--default-config" || std::string(argv[2]).empty()) {
        Usage(std::cerr);
        return 2;
    }
    const std::string file = argv[2];
    try {
        const std::string folder = ExtractFileDir(file);
        if (!folder.empty() && !DirectoryExists(folder) && !ForceDirectories(folder)) {
            std::cerr << "mvhelp: the folder " << folder << " cannot be created\n";
            return 1;
        }
        WriteDefaultHelpGeneratorFile(file);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "mvhelp: " << e.what() << "\n";
        return 1;
    }
}
