// The screen transition of the post-process: the frozen picture of one frame laid over the
// following frames with a falling strength by one of six transition programs.
#include "arcade/src/render/post_process.h"
#include "arcade/src/render/shader.h"
#include "port/gl/ktgl.h"

void PostProcess::take_snapshot()
{
    snapshot.begin_render(0);
    set_shader_param(27, 2);
    bind_shader(kPostShaderReduce);
    glViewport(0, 0, 512, 256);
    draw_quad(256.0f, 256.0f, 1.0f, 1.0f, 1);
}

void PostProcess::draw_transition()
{
    set_shader_param(13, fade_type);
    bind_shader(kPostShaderFade);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, snapshot_name);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 3, 1.0f, 1.0f, 1.0f, fade_blend);
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 3, 1.0f, 1.0f, 1.0f, fade_blend);
    const float corners[4][3] = {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}};
    const float uv[1][4][2] = {{{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}}};
    post_process_draw_quad(corners, uv, 1);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
}
