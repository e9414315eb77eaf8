// quor-guifile: turns a text description of a GUI (docs/gui-file.md) into
// the binary GUI system file the engine loads.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "formats/GuiFile.h"

namespace {

// Printed to standard output for a help request and to standard error when the argument count is
// wrong.
constexpr const char* kUsage =
    "usage: quor-guifile INPUT.txt OUTPUT.gui\n"
    "Reads a text description of controls, scenes and fonts and writes the GUI\n"
    "file. INPUT may be - for standard input. See docs/gui-file.md.\n";

}  // namespace

int main(int argc, char** argv) {
    // Help is recognised only as the sole argument; with a second argument, -h is taken as an
    // input path.
    if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
        std::cout << kUsage;
        return 0;
    }
    if (argc != 3) {
        std::cerr << kUsage;
        // Exit code 2 marks a usage error; read, parse and write failures return 1.
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];

    std::ostringstream text;
    if (input == "-") {
        text << std::cin.rdbuf();
    } else {
        // Binary mode passes the description's bytes to the parser untranslated.
        std::ifstream file(input, std::ios::binary);
        if (!file) {
            std::cerr << "quor-guifile: cannot open '" << input << "'\n";
            return 1;
        }
        text << file.rdbuf();
    }

    quor::formats::GuiFile gui;
    try {
        gui = quor::formats::ParseGuiDescription(text.str());
    } catch (const quor::formats::GuiDescriptionError& error) {
        // Reported as path:line: reason, with <stdin> standing for -.
        std::cerr << (input == "-" ? "<stdin>" : input) << ":" << error.line() << ": "
                  << error.reason() << "\n";
        return 1;
    }
    // Nothing is written unless the whole description was read.
    try {
        quor::formats::WriteGuiFile(output, gui);
    } catch (const std::exception& error) {
        // Catches both the encoder's std::invalid_argument for content the format cannot hold and
        // the writer's std::runtime_error.
        std::cerr << "quor-guifile: " << error.what() << "\n";
        return 1;
    }
    std::cout << output << ": " << gui.controls.size() << " controls, " << gui.scenes.size()
              << " scenes, " << gui.fonts.size() << " fonts\n";
    return 0;
}
