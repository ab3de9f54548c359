#pragma once
// Owners of GLib and GObject references: each lets go of its reference when
// it goes out of scope, whatever way the scope is left. Header only: the
// modules that use GLib (the shell, the Reminders bridge) bring its headers.
#include <glib-object.h>

#include <memory>

namespace nemba {

template <auto release>
struct Releaser {
  template <class T>
  void operator()(T* pointer) const {
    if (pointer != nullptr) release(pointer);
  }
};

// Takes over one reference (a new object, or one a "_get_…_full" call returned).
template <class T>
using GObjectRef = std::unique_ptr<T, Releaser<g_object_unref>>;

// A second reference to an object someone else owns.
template <class T>
GObjectRef<T> add_ref(T* object) {
  return GObjectRef<T>(static_cast<T*>(g_object_ref(object)));
}

using GErrorOwner = std::unique_ptr<GError, Releaser<g_error_free>>;
using GBytesOwner = std::unique_ptr<GBytes, Releaser<g_bytes_unref>>;
using GVariantOwner = std::unique_ptr<GVariant, Releaser<g_variant_unref>>;
using GTextOwner = std::unique_ptr<gchar, Releaser<g_free>>;
using GStrvOwner = std::unique_ptr<gchar*, Releaser<g_strfreev>>;

}  // namespace nemba
