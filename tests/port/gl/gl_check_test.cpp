// The GL state checker: silent on the renderer's expected state, every mismatch named with
// its count and the dump after it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "port/gl/gl_check.h"
#include "tests/port/gl/gl_draw_fixture.h"

namespace {

class GlCheck : public gl_test::DrawFixture {
protected:
    // The checker's count and what it printed (without the queries' own notes on the names
    // they do not answer, which the SDK log also sends to standard output here).
    std::pair<int32_t, std::string> check()
    {
        testing::internal::CaptureStdout();
        const int32_t failed = gl_check_state();
        std::istringstream all(testing::internal::GetCapturedStdout());
        std::string text, line;
        while (std::getline(all, line))
            if (line.rfind("FIXME:", 0) != 0) text += line + "\n";
        return {failed, text};
    }
};

TEST_F(GlCheck, TheExpectedStatePassesSilently)
{
    const auto [failed, text] = check();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(text, "");
}

TEST_F(GlCheck, MismatchesAreNamedCountedAndFollowedByTheDump)
{
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const auto [failed, text] = check();
    EXPECT_EQ(failed, 4);
    const std::string lines =
        "FAILED CHECK STATE:GL_BLEND_DST_ALPHA\n"
        "FAILED CHECK STATE:GL_BLEND_DST_RGB\n"
        "FAILED CHECK STATE:GL_BLEND_SRC_ALPHA\n"
        "FAILED CHECK STATE:GL_BLEND_SRC_RGB\n"
        "err_num=4\n"
        "OpenGL State=========================================\n"
        "GL_ACTIVE_TEXTURE = GL_TEXTURE0\n"
        "GL_ALPHA_TEST_FUNC = Unknown\n"
        "GL_ALPHA_TEST_REF = 0.000000\n";
    EXPECT_EQ(text.substr(0, lines.size()), lines);
    EXPECT_NE(text.find("GL_BLEND_SRC_RGB = GL_SRC_ALPHA\n"), std::string::npos);
    EXPECT_NE(text.find("GL_BLEND_DST_RGB = GL_ONE_MINUS_SRC_ALPHA\n"), std::string::npos);
    EXPECT_NE(text.find("GL_MODELVIEW_MATRIX = \n\t1.000000, 0.000000, 0.000000, 0.000000\n"), std::string::npos);
    EXPECT_NE(text.find("GL_VIEWPORT = 0, 0, 1280, 720\n"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

}  // namespace
