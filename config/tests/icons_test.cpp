// The icons the program carries render, and the tray's symbolic icon is one
// colour, so a panel that tints it loses nothing.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <set>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "app_context.h"

namespace nemba::config {
namespace {

struct Pixels {
  int width = 0, height = 0;
  std::set<std::tuple<int, int, int>> opaque_colours;
  std::size_t opaque = 0;
};

// Decodes an image (SVG at the given size, or a PNG as it is) with gdk-pixbuf's loaders.
Pixels decode(std::span<const std::uint8_t> bytes, int size = 0) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  if (size > 0) {
    g_signal_connect(loader, "size-prepared", G_CALLBACK(+[](GdkPixbufLoader* l, int, int, gpointer side) {
                       gdk_pixbuf_loader_set_size(l, GPOINTER_TO_INT(side), GPOINTER_TO_INT(side));
                     }),
                     GINT_TO_POINTER(size));
  }
  GError* error = nullptr;
  bool ok = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) &&
            gdk_pixbuf_loader_close(loader, &error);
  Pixels out;
  GdkPixbuf* image = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  EXPECT_NE(image, nullptr) << (error != nullptr ? error->message : "no image");
  if (error != nullptr) g_error_free(error);
  if (image != nullptr && gdk_pixbuf_get_has_alpha(image)) {
    out.width = gdk_pixbuf_get_width(image);
    out.height = gdk_pixbuf_get_height(image);
    const guint8* pixels = gdk_pixbuf_read_pixels(image);
    const std::ptrdiff_t stride = gdk_pixbuf_get_rowstride(image);
    for (std::ptrdiff_t y = 0; y < out.height; ++y) {
      for (std::ptrdiff_t x = 0; x < out.width; ++x) {
        const guint8* p = pixels + y * stride + x * 4;
        if (p[3] < 250) continue;
        ++out.opaque;
        out.opaque_colours.insert({p[0], p[1], p[2]});
      }
    }
  }
  g_object_unref(loader);
  return out;
}

TEST(Icons, TheTraySymbolicIconIsOneColourAtEverySize) {
  for (int size : {16, 22, 32}) {
    SCOPED_TRACE(size);
    Pixels glyph = decode(tray_icon_symbolic_svg(), size);
    EXPECT_EQ(glyph.width, size);
    // A glyph, not a blank or a filled square: between an eighth and a half of the square.
    EXPECT_GT(glyph.opaque, static_cast<std::size_t>(size * size / 8));
    EXPECT_LT(glyph.opaque, static_cast<std::size_t>(size * size / 2));
    EXPECT_EQ(glyph.opaque_colours.size(), 1u);
  }
}

TEST(Icons, FullColourImagesRender) {
  Pixels tray = decode(tray_icon_png());
  EXPECT_EQ(std::tie(tray.width, tray.height), std::make_tuple(88, 88));
  // Both light and dark parts, so it stands out on a light and on a dark panel.
  auto lightness = [](const std::tuple<int, int, int>& c) {
    return std::get<0>(c) + std::get<1>(c) + std::get<2>(c);
  };
  bool light = false, dark = false;
  for (const auto& c : tray.opaque_colours) {
    light = light || lightness(c) > 3 * 220;
    dark = dark || lightness(c) < 3 * 60;
  }
  EXPECT_TRUE(light && dark);

  for (const auto& icon : app_icons()) {
    SCOPED_TRACE(std::string(icon.size));
    bool scalable = icon.size == "scalable";
    Pixels image = decode(icon.bytes, scalable ? 64 : 0);
    int side = scalable ? 64 : std::stoi(std::string(icon.size));  // "48x48"
    EXPECT_EQ(std::tie(image.width, image.height), std::tie(side, side));
    EXPECT_GT(image.opaque, static_cast<std::size_t>(side * side / 2));
  }
}

}  // namespace
}  // namespace nemba::config
