// SPDX-License-Identifier: MIT
// The umbrella header is the engine alone: it must not bring in the file layer (fileiter.hpp and
// the directory stream of <dirent.h>), which only the file searches and mapfile_matcher.hpp need.
// The checks are made at compile time, right after the include and before anything else, so that
// no other header can supply what they look for.
#include <tavix/regex.hpp>

#if defined(TAVIX_REGEX_V4_FILEITER_HPP) || defined(TAVIX_REGEX_V4_MAPFILE_MATCHER_HPP)
#error "<tavix/regex.hpp> includes the file layer"
#endif
#if defined(_DIRENT_H) || defined(_DIRENT_H_)
#error "<tavix/regex.hpp> includes <dirent.h>"
#endif

// Checks that do not depend on include-guard names: each alias conflicts with (and so fails to
// compile next to) the class or typedef of the same name, had a header declared it.
using DIR = int;
namespace tavix {
namespace re_detail {
using mapfile = int;
using mapfile_iterator = int;
using file_iterator = int;
} // namespace re_detail
} // namespace tavix

#include <gtest/gtest.h>

#include <string>

namespace {

// Without the file layer the umbrella still reaches every ready-built narrow and wide search.
TEST(umbrella_header_test, searches_pointer_and_string_text)
{
    const tavix::regex narrow("a(b+)c");
    tavix::cmatch pm;
    ASSERT_TRUE(tavix::regex_search("xabbc", pm, narrow));
    EXPECT_EQ(pm.position(1), 2);
    EXPECT_EQ(pm.length(1), 2);

    const std::string text("--abc--");
    tavix::smatch sm;
    ASSERT_TRUE(tavix::regex_search(text, sm, narrow));
    EXPECT_EQ(sm.position(0), 2);

    const tavix::wregex wide(L"a(b+)c");
    tavix::wcmatch wm;
    ASSERT_TRUE(tavix::regex_search(L"abbbc", wm, wide));
    EXPECT_EQ(wm.length(1), 3);
}

} // namespace
