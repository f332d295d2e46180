#include <gtest/gtest.h>

#include "BenchMovies.h"
#include "stage/movie/MovieData.h"

using framereport::BenchMovie;

// A bench movie that the runtime refuses, or reads with problems, would measure
// an empty or a different screen without anyone noticing.
TEST(BenchMovies, EveryOneIsReadWithoutAProblem) {
    for (BenchMovie m : {BenchMovie::Idle, BenchMovie::Static, BenchMovie::Animated, BenchMovie::Drawing}) {
        SCOPED_TRACE(framereport::benchMovieName(m));
        const stage::ParseResult r = stage::parseMovie(framereport::benchMovieJson(m), "main.movie");
        ASSERT_NE(r.movie, nullptr) << (r.problems.empty() ? "" : r.problems.back());
        EXPECT_TRUE(r.problems.empty()) << r.problems.front();
        EXPECT_GT(r.movie->shapes.size(), 0u);
    }
}
