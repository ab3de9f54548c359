/*
 * Asks for the OpenGL ES renderer name without a window. It opens Mesa's surfaceless platform
 * display, creates a GLES 2 context with no config, and makes it current without a surface to read
 * GL_RENDERER. Any step that is unavailable or fails yields nullopt. Whatever was acquired is
 * released in reverse order.
 */
#include "shell/gl_renderer.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace nemba::shell {

std::optional<std::string> gl_renderer_name() {
  // Checked on EGL_NO_DISPLAY, where EGL reports client extensions, because no display exists yet.
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) return std::nullopt;
  EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return std::nullopt;
  std::optional<std::string> name;
  if (eglInitialize(display, nullptr, nullptr) == EGL_TRUE) {
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    if (epoxy_has_egl_extension(display, "EGL_KHR_no_config_context") &&
        epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context") && eglBindAPI(EGL_OPENGL_ES_API)) {
      EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
      if (context != EGL_NO_CONTEXT) {
        if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE) {
          const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
          if (renderer != nullptr) name = renderer;
          // The context is unbound before it is destroyed, then the display is terminated.
          eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        eglDestroyContext(display, context);
      }
    }
    eglTerminate(display);
  }
  return name;
}

}  // namespace nemba::shell
