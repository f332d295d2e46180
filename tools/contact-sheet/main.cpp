#include <iostream>
#include <string>

#include "ContactSheet.h"

#if __has_include("Codes/Register.h") && defined(ARTROOM_WITH_SHELL)
#include "Codes/Register.h"
#define ARTROOM_REGISTER_CLASSES 1
#endif

// artroom-contact-sheet: pictures of the whole built volume, to look at at once.
int main(int argc, char** argv) {
    contactsheet::SheetOptions options;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--app")
            options.app = argv[i + 1];
        else if (a == "--out")
            options.out = argv[i + 1];
        else if (a == "--content")
            options.content = argv[i + 1];
        else
            options.app.clear();
    }
    if (options.app.empty() || options.out.empty() || argc % 2 == 0) {
        std::cerr << "usage: artroom-contact-sheet --app DIR --out DIR [--content DIR]\n";
        return 2;
    }
#ifdef ARTROOM_REGISTER_CLASSES
    options.registerClasses = [](stage::ClassRegistry& r) { registerAllClasses(r); };
#endif
    contactsheet::ContactSheet sheet(options);
    return sheet.run(std::cout) ? 0 : 1;
}
