/*
 * Hands tasks to a GLib main context as one-shot idle sources. Each source carries its task and a
 * shared open flag, which the destructor clears so that sources still pending run nothing.
 * workerWait iterates the context itself until a deadline, so posted tasks run meanwhile.
 */
#include "platform/linux/GlibGuiQueue.h"

#include <utility>

namespace zorvi {

struct GlibGuiQueue::Posted {
  std::shared_ptr<std::atomic<bool>> open;
  std::function<void()> task;
};

GlibGuiQueue::GlibGuiQueue(GMainContext* context)
    : open_(std::make_shared<std::atomic<bool>>(true)), context_(context) {}

GlibGuiQueue::~GlibGuiQueue() { open_->store(false); }

bool GlibGuiQueue::post(std::function<void()> task) {
  GSource* source = g_idle_source_new();
  // Above GTK's redraw and layout (idle priorities): network events are not held up by painting.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  // Posted keeps its own reference to the flag, so the flag outlives this queue. GLib deletes
  // Posted through the destroy notify once the source is gone.
  g_source_set_callback(source, &GlibGuiQueue::run, new Posted{open_, std::move(task)},
                        [](gpointer posted) { delete static_cast<Posted*>(posted); });
  g_source_attach(source, context_);
  g_source_unref(source);
  return true;
}

void GlibGuiQueue::workerWait(unsigned milliseconds) {
  GMainContext* context = context_ != nullptr ? context_ : g_main_context_default();
  const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(milliseconds) * 1000;
  // The timer only wakes the last iteration at the deadline.
  GSource* timer = g_timeout_source_new(milliseconds);
  g_source_set_callback(timer, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
  g_source_attach(timer, context);
  // An iteration can return after any dispatched source, so the clock decides when to stop; a 0 ms
  // wait iterates nothing.
  while (g_get_monotonic_time() < deadline) {
    g_main_context_iteration(context, TRUE);
  }
  g_source_destroy(timer);
  g_source_unref(timer);
}

gboolean GlibGuiQueue::run(gpointer data) {
  auto* posted = static_cast<Posted*>(data);
  if (posted->open->load()) {
    runGuiTask(posted->task);
  }
  return G_SOURCE_REMOVE;
}

}  // namespace zorvi
