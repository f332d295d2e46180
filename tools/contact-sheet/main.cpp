/*
 * Turns the command line into a SheetOptions, lets a ContactSheet do the rendering and makes an
 * exit code of the outcome: 0 for success, 1 when run reported a problem or threw, 2 for a wrong
 * command line. The sheet lives inside the try block, so it is gone before the fonts are reset.
 */
#include <iostream>
#include <string>

#include "ContactSheet.h"
#include "stage/render/Fonts.h"

#if __has_include("Codes/Register.h") && defined(ARTROOM_WITH_SHELL)
#include "Codes/Register.h"
#define ARTROOM_REGISTER_CLASSES 1
#endif

// artroom-contact-sheet: pictures of the whole built volume, to look at at once.
int main(int argc, char** argv) {
    contactsheet::SheetOptions options;
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--sheets-only") {
            options.framePictures = false;
            continue;
        }
        // Whatever gets this far is taken to need a value, so a last argument without one is a
        // usage error, known option or not. The flag above is handled first because it takes none.
        if (i + 1 >= argc) {
            usage = true;
            break;
        }
        if (a == "--app")
            options.app = argv[i + 1];
        else if (a == "--out")
            options.out = argv[i + 1];
        else if (a == "--content")
            options.content = argv[i + 1];
        else
            usage = true;
        ++i;
    }
    if (usage || options.app.empty() || options.out.empty()) {
        std::cerr << "usage: artroom-contact-sheet --app DIR --out DIR [--content DIR] [--sheets-only]\n";
        return 2;
    }
#ifdef ARTROOM_REGISTER_CLASSES
    options.registerClasses = [](stage::ClassRegistry& r) { registerAllClasses(r); };
#endif
    bool good = false;
    try {
        contactsheet::ContactSheet sheet(options);
        good = sheet.run(std::cout);
    } catch (const std::exception& e) {
        std::cerr << "contact sheet: internal error: " << e.what() << "\n";
    }
    // The labels and text fields leave font caches behind; a leak check wants a clean exit.
    stage::Fonts::resetAtExit();
    return good ? 0 : 1;
}
