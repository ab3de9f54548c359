// The icons the program carries render, and the tray's symbolic icon is one
// colour, so a panel that tints it loses nothing.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "config/app_context.h"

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

using Colour = std::tuple<int, int, int>;

// The contrast ratio of two colours, 1 to 21, as the accessibility guidelines reckon it.
double contrast(const Colour& first, const Colour& second) {
  auto luminance = [](const Colour& c) {
    auto channel = [](int value) {
      double v = value / 255.0;
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(std::get<0>(c)) + 0.7152 * channel(std::get<1>(c)) +
           0.0722 * channel(std::get<2>(c));
  };
  double a = luminance(first), b = luminance(second);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

const Colour light_panel{246, 245, 244}, dark_panel{36, 36, 36};

TEST(Icons, TheTraySymbolicIconIsOneColourAtEverySize) {
  for (int size : {16, 22, 32}) {
    SCOPED_TRACE(size);
    Pixels glyph = decode(tray_icon_symbolic_svg(), size);
    EXPECT_EQ(glyph.width, size);
    // A glyph, not a blank or a filled square: between an eighth and a half of the square.
    EXPECT_GT(glyph.opaque, static_cast<std::size_t>(size * size / 8));
    EXPECT_LT(glyph.opaque, static_cast<std::size_t>(size * size / 2));
    ASSERT_EQ(glyph.opaque_colours.size(), 1u);
    // Drawn as it stands by a panel that cannot tint it, the grey still shows on a light and a dark panel.
    const Colour& grey = *glyph.opaque_colours.begin();
    EXPECT_GE(contrast(grey, light_panel), 3.0);
    EXPECT_GE(contrast(grey, dark_panel), 3.0);
  }
}

TEST(Icons, FullColourImagesRender) {
  struct Case {
    const char* name;
    std::span<const std::uint8_t> bytes;
    int size;  // for an SVG
    int side;
  };
  for (const Case& c :
       {Case{"tray.png", tray_icon_png(), 0, 88}, Case{"tray-colour.svg", tray_icon_colour_svg(), 22, 22}}) {
    SCOPED_TRACE(c.name);
    Pixels tray = decode(c.bytes, c.size);
    EXPECT_EQ(std::tie(tray.width, tray.height), std::tie(c.side, c.side));
    // Parts that stand out on a light and parts that stand out on a dark panel.
    bool on_light = false, on_dark = false;
    for (const auto& colour : tray.opaque_colours) {
      on_light = on_light || contrast(colour, light_panel) >= 4.5;
      on_dark = on_dark || contrast(colour, dark_panel) >= 4.5;
    }
    EXPECT_TRUE(on_light && on_dark);
  }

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
