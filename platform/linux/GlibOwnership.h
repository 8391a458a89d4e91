#pragma once
// Ownership of what the agent gets from GLib, in the kit's shape (platform/Owned.h): each is
// released exactly once, when its owner goes. GUI thread, as GLib's main context is.

#include <glib-object.h>

#include "platform/Owned.h"

namespace zorvi {

// One reference to a GObject (a widget, a bus connection, a cancellable...).
template <class Object>
struct ObjectReference : NullMeansNone<Object*> {
  static void close(Object* object) { g_object_unref(object); }
};
template <class Object>
using UniqueGObject = Owned<ObjectReference<Object>>;

// A source attached to the default main context, known by its id (g_timeout_add, g_unix_fd_add):
// removed when its owner goes. A source that ends itself (its callback returns G_SOURCE_REMOVE)
// must be release()d first: its id is no longer its own.
struct AttachedSource {
  using Value = guint;
  static guint none() { return 0; }
  static bool isValid(guint id) { return id != 0; }
  static void close(guint id) { g_source_remove(id); }
};
using UniqueGlibSource = Owned<AttachedSource>;

// Text GLib allocated for the caller (g_free).
struct GlibText : NullMeansNone<char*> {
  static void close(char* text) { g_free(text); }
};
using UniqueGlibText = Owned<GlibText>;

struct GlibError : NullMeansNone<GError*> {
  static void close(GError* error) { g_error_free(error); }
};
using UniqueGError = Owned<GlibError>;

struct VariantReference : NullMeansNone<GVariant*> {
  static void close(GVariant* variant) { g_variant_unref(variant); }
};
using UniqueGVariant = Owned<VariantReference>;

}  // namespace zorvi
