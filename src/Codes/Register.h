#pragma once

#include "Tovrane/Requirements.h"
#include "stage/movie/ClassRegistry.h"

// Binds every class that content movies name to its C++ class:
//   "Index"          the home screen, root of main.movie
//   "caidan"         a menu root (a plain clip; the home screen starts a MenuBase
//                    for it). Binding it is optional: a menu root without a class
//                    works the same
//   "qingjing", "tanmi1", "tanmi2", "game1", "game2", "game3", "game4", "baobao"
//                    the screen roots, each the controller of that name in
//                    Codes with its variants
//   "wrong", "btn_Color0_2"
//                    content classes with behaviour of their own
void registerAllClasses(stage::ClassRegistry& registry);

// What each of those classes needs of the movie it drives, per variant, under
// the same names: main.movie against "Index", every caidan.movie against
// "caidan", every screen movie against its class. For "wrong" and
// "btn_Color0_2" the needs are those of the symbol bound to the class (the path
// "" is that symbol itself), wherever content places it.
void registerAllRequirements(Tovrane::RequirementRegistry& registry);
