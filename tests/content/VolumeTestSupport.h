/*
 * Writes a complete volume into a test's TempDir, so that a test can start from content that reads
 * without error and replace single files. The files refer to one another by relative path and by
 * variable, so a rename in one has to be followed in the others and in the tests' expected values.
 */
#pragma once

#include <string>

#include "ContentTestSupport.h"

namespace content_testing {

// A small but whole content folder: a main movie, one lesson with its menu,
// shared and per-lesson sounds (speech and an effect).
inline void writeSmallVolume(const TempDir& tmp) {
    tmp.write("volume.txt", R"(# A small volume for tests.
voice cmu_us_slt_arctic_hts rate=0.77
palette #E60027 #3A2E39 #FFD400 #2D63FA
set volume 1
movie main.movie scene=main.scene
sounds Volume1/Shared/Sounds sounds/shared.sounds
lessons lessons into=Volume1/lession
lesson-sounds sounds/lesson.sounds
)");
    tmp.write("art/dot.svg", kDotSvg);
    // This scene lies outside the lesson, so it needs the lesson1. prefix; menu.scene uses the
    // bare names.
    tmp.write("scenes/main.scene", R"(symbol Home class=Index
  place card art=${lesson1.icon}
  place word text="$lesson1.theme"
end
root Home
)");
    tmp.write("scenes/menu.scene", R"(symbol Menu class=caidan
  sound 1 ../Shared/Sounds/Sd_DJ.mp3
  place title text="$theme" size=40
  place hero art=$icon x=640 y=300
end
root Menu
)");
    tmp.write("sounds/shared.sounds", R"(say Game_Title "Game time!"
effect Sd_DJ level=-16
  tone pluck 880 0.09
  tone sine 1320 0.05 at=0.01 gain=-8
end
)");
    tmp.write("sounds/lesson.sounds", R"(say Caidan_Intro "Hello from the defaults."
say Game1_Intro "Play with $things."
)");
    tmp.write("lessons/lesson01.lesson", R"(# Lesson 1.
lesson 1
theme Rainbow balloons
set things balloons
set icon dot{fill=#2D63FA}
movie caidan scene=menu.scene
say Caidan_Intro "Hello! Look at the balloons."
)");
}

}  // namespace content_testing
