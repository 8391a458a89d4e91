#pragma once
// The hand-off to the GUI thread of the Linux agent: each task becomes an idle source of the GLib
// main context the agent's loop runs (GTK's, or a plain GMainLoop without a window). Sources of one
// priority are dispatched in the order they were attached, so tasks run in posting order; a task
// that iterates the context while it waits (the profile build) lets the tasks behind it run nested,
// as the window message loop does on Windows.

#include <glib.h>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/GuiThread.h"

namespace zorvi {

class GlibGuiQueue final : public GuiThread {
 public:
  // `context`: the main context the GUI thread iterates; nullptr for the default one.
  explicit GlibGuiQueue(GMainContext* context = nullptr);
  // Tasks posted and not yet run never run.
  ~GlibGuiQueue() override;

  GlibGuiQueue(const GlibGuiQueue&) = delete;
  GlibGuiQueue& operator=(const GlibGuiQueue&) = delete;

  bool post(std::function<void()> task) override;
  // Iterates the context (the GUI thread's) for `milliseconds`.
  void workerWait(unsigned milliseconds) override;

 private:
  struct Posted;

  static gboolean run(gpointer posted);

  std::shared_ptr<std::atomic<bool>> open_;
  GMainContext* context_;
};

}  // namespace zorvi
